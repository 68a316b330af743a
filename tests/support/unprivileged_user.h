#pragma once
// File permissions bind the super-user only in name, so a test of a
// refused write or a folder that cannot be searched runs, when the tests
// run as root, under the effective identity of an unprivileged account
// ("nobody") for as long as an AsUnprivilegedUser lives. The folders the
// test locks are handed to that account first, so that their permission
// bits are the ones that bind it. For a test run by an ordinary user it
// changes nothing.

#include <filesystem>
#include <initializer_list>
#include <string>

namespace kuv::test {

class AsUnprivilegedUser {
  public:
    // `owned`: the files and folders (each with what it holds) the account
    // is to own, so that their permission bits apply to it.
    explicit AsUnprivilegedUser(std::initializer_list<std::filesystem::path> owned = {});
    ~AsUnprivilegedUser();
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

    // True when permissions now bind the process.
    bool active() const { return active_; }
    // Why not, when not.
    const std::string& reason() const { return reason_; }

  private:
    bool active_ = false;
    bool switched_ = false;
    std::string reason_;
};

}  // namespace kuv::test

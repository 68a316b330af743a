#include "support/unprivileged_user.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace kuv::test {

namespace fs = std::filesystem;

namespace {

// Hands `path` and everything under it to the account (the links
// themselves, never what they point to).
bool handOver(const fs::path& path, uid_t uid, gid_t gid) {
    if (::lchown(path.c_str(), uid, gid) != 0) return false;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) return true;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (::lchown(it->path().c_str(), uid, gid) != 0) return false;
    return !ec;
}

}  // namespace

AsUnprivilegedUser::AsUnprivilegedUser(std::initializer_list<fs::path> owned) {
    if (::geteuid() != 0) {
        active_ = true;
        return;
    }
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* account = ::getpwnam("nobody")) {
        uid = account->pw_uid;
        gid = account->pw_gid;
    }
    if (uid == 0) {
        reason_ = "no unprivileged account on this machine";
        return;
    }
    for (const fs::path& p : owned)
        if (!handOver(p, uid, gid)) {
            reason_ = "cannot hand " + p.string() + " to the unprivileged account";
            return;
        }
    if (::setegid(gid) != 0) {
        reason_ = std::string("cannot take the unprivileged group: ") + std::strerror(errno);
        return;
    }
    if (::seteuid(uid) != 0) {
        reason_ = std::string("cannot take the unprivileged account: ") + std::strerror(errno);
        [[maybe_unused]] const int restored = ::setegid(0);
        return;
    }
    switched_ = true;
    // The test's own folders must stay reachable for the account.
    for (const fs::path& p : owned)
        if (::access(p.parent_path().c_str(), X_OK) != 0) {
            reason_ = "the unprivileged account cannot reach " + p.parent_path().string();
            return;
        }
    active_ = true;
}

AsUnprivilegedUser::~AsUnprivilegedUser() {
    if (!switched_) return;
    // The real and saved identities are still root's: both calls succeed.
    [[maybe_unused]] const int user = ::seteuid(0);
    [[maybe_unused]] const int group = ::setegid(0);
}

}  // namespace kuv::test

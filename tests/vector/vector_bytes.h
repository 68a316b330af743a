#pragma once
// Vector files built byte by byte for the tests, independent of the writer.

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/test_support.h"

namespace kuv::test {

class VtrBytes {
  public:
    VtrBytes& f(float v) { return raw(&v, 4); }
    VtrBytes& d(double v) { return raw(&v, 8); }
    VtrBytes& header(float mn, float mx, double n, double s, double e, double w) {
        return f(mn).f(mx).d(n).d(s).d(e).d(w);
    }
    // A record: count, value, then x y pairs.
    VtrBytes& record(float count, float value, std::initializer_list<float> xy = {}) {
        f(count).f(value);
        for (float v : xy) f(v);
        return *this;
    }
    VtrBytes& raw(const void* p, size_t n) {
        bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    void save(const std::filesystem::path& p) const { writeTextFile(p, bytes); }
    std::string bytes;
};

}  // namespace kuv::test

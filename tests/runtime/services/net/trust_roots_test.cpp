// Which roots the system's store means: the bundle SSL_CERT_FILE names when it can be read.

#include "net/trust_roots.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "loopback/temp_dir.hpp"

namespace {

// Sets SSL_CERT_FILE for one scope, or removes it when given null. On destruction it restores the
// value found at construction, or unsets the variable if there was none. Copying is deleted so the
// restore happens only once.
class ScopedCertFile {
  public:
    explicit ScopedCertFile(const char* value) {
        if (const char* old = std::getenv("SSL_CERT_FILE")) previous_ = old;
        if (value != nullptr) {
            ::setenv("SSL_CERT_FILE", value, 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }
    ~ScopedCertFile() {
        if (previous_) {
            ::setenv("SSL_CERT_FILE", previous_->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }
    ScopedCertFile(const ScopedCertFile&) = delete;
    ScopedCertFile& operator=(const ScopedCertFile&) = delete;

  private:
    std::optional<std::string> previous_;
};

TEST(TrustRoots, SystemRootsFollowAReadableCertFile) {
    auto made = loopback::TempDir::create();
    ASSERT_TRUE(made.has_value()) << made.error();
    const loopback::TempDir& dir = *made;
    const auto bundle = dir.path() / "ca.pem";
    // The bundle holds only a header line. This shows that system_roots accepts a readable file
    // without requiring it to parse as a certificate.
    std::ofstream(bundle) << "-----BEGIN CERTIFICATE-----\n";
    const std::string bundle_text = bundle.string();
    const std::string missing = (dir.path() / "missing.pem").string();
    const std::string folder = dir.path().string();
    struct Case {
        const char* name;
        const char* value;
        std::optional<std::filesystem::path> ca_file;
    };
    // Only a readable file is taken. Unset, empty, a path that does not exist and a folder all
    // leave ca_file empty.
    const Case cases[] = {
        {"unset", nullptr, std::nullopt},
        {"empty", "", std::nullopt},
        {"readable file", bundle_text.c_str(), bundle},
        {"missing file", missing.c_str(), std::nullopt},
        {"a folder", folder.c_str(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard is declared inside the loop, so each case's value is undone before the next
        // case sets its own.
        const ScopedCertFile scoped(c.value);
        EXPECT_EQ(mirn::net::system_roots().ca_file, c.ca_file);
    }
}

}  // namespace

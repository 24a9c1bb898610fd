/*
 * Builds a certificate authority for one test and a localhost server certificate it signs, by
 * running the openssl command three times in a given folder. CaFolder::create first makes a
 * private temporary folder and then builds the CA inside it. Both create functions stop at the
 * first failure and return its text. If the CA step fails, the local TempDir goes out of scope and
 * takes the half-filled folder with it.
 */
#include "loopback/test_ca.hpp"

#include "loopback/process.hpp"

namespace loopback {

std::expected<TestCa, std::string> TestCa::create(const std::filesystem::path& folder) {
    const auto openssl = find_program("openssl");
    if (!openssl) {
        return std::unexpected(std::string("the openssl command is not installed"));
    }
    const std::string tool = openssl->string();
    const std::filesystem::path log = folder / "openssl.log";
    TestCa ca{folder / "ca.crt", folder / "server.crt", folder / "server.key"};
    const std::string ca_key = (folder / "ca.key").string();
    const std::string request = (folder / "server.csr").string();
    const std::filesystem::path extensions = folder / "server.ext";
    if (!write_file(extensions,
                    "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
                    "basicConstraints=critical,CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n")) {
        return std::unexpected(std::string("could not write the certificate extensions"));
    }
    // The order matters. The CA key and its self-signed certificate must exist before the third
    // step signs the server's request with them. -CAcreateserial also leaves a serial file in the
    // folder.
    const std::vector<std::vector<std::string>> steps = {
        {tool,
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:P-256",
         "-nodes",
         "-keyout",
         ca_key,
         "-out",
         ca.ca_file.string(),
         "-days",
         "2",
         "-subj",
         "/CN=Mirn loopback test CA",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"},
        {tool, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
         ca.server_key.string(), "-out", request, "-subj", "/CN=localhost"},
        {tool, "x509", "-req", "-in", request, "-CA", ca.ca_file.string(), "-CAkey", ca_key,
         "-CAcreateserial", "-out", ca.server_cert.string(), "-days", "2", "-extfile",
         extensions.string()},
    };
    for (const auto& step : steps) {
        // The first step that fails ends the loop, and its error text is returned unchanged.
        if (auto ran = run_command(step, log); !ran) {
            return std::unexpected(ran.error());
        }
    }
    return ca;
}

std::expected<std::unique_ptr<CaFolder>, std::string> CaFolder::create() {
    auto dir = TempDir::create();
    if (!dir) {
        return std::unexpected(dir.error());
    }
    auto ca = TestCa::create(dir->path());
    if (!ca) {
        return std::unexpected(ca.error());
    }
    return std::make_unique<CaFolder>(CaFolder{std::move(*dir), std::move(*ca)});
}

}  // namespace loopback

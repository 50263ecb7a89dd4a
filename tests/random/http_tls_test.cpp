// The certificate of an HTTPS service is verified: a loopback TLS server
// with a self-signed certificate is refused, and so is one whose
// certificate names another host.

#include "loopback_socket.h"
#include "platform/http.h"

#include <gtest/gtest.h>

#if TROMVALE_TEST_TLS

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <string>

namespace {

// Serves one fixed reply over TLS with a certificate made for the given name.
class LoopbackTlsServer {
public:
    // The subject name is also set as the issuer and the certificate is signed with its own key,
    // so a client that verifies against known authorities finds nothing to trust it by.
    explicit LoopbackTlsServer(const char* commonName) {
        key_ = EVP_EC_gen("P-256");
        cert_ = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        // Valid from a minute ago until an hour from now, so the dates give the client no reason
        // to refuse it.
        X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME* name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                   -1, 0);
        X509_set_issuer_name(cert_, name);
        X509_sign(cert_, key_, EVP_sha256());
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert_);
        SSL_CTX_use_PrivateKey(ctx_, key_);

        // Started last, because the thread may enter Serve at once and needs ctx_ with certificate
        // and key in place.
        server_.Start([this](int c) { Serve(c); });
    }
    ~LoopbackTlsServer() {
        // Joins the thread first, since a running Serve still uses ctx_.
        server_.Stop();
        SSL_CTX_free(ctx_);
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    int port() const { return server_.port(); }
    std::atomic<int> served{0};

private:
    void Serve(int c) {
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, c);
        // SSL_accept returns 1 only after a completed handshake, so a client that breaks off over
        // the certificate leaves served unchanged.
        if (SSL_accept(ssl) == 1) {
            char buffer[2048];
            SSL_read(ssl, buffer, sizeof buffer);
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n1\n";
            SSL_write(ssl, reply.data(), int(reply.size()));
            ++served;
        }
        SSL_free(ssl);
    }
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
    SSL_CTX* ctx_ = nullptr;
    random_test::LoopbackServer server_{4};
};

TEST(HttpGetTls, AnUnverifiedCertificateIsRefused) {
    // The first name equals the host in the URL, the second does not.
    for (const char* commonName : {"127.0.0.1", "rng.example"}) {
        LoopbackTlsServer server(commonName);
        platform::SetHttpTimeouts({.connectMs = 3000, .totalMs = 5000});
        const platform::HttpReply reply = platform::HttpGet("https://127.0.0.1:" + std::to_string(server.port()) + "/");
        platform::SetHttpTimeouts({});
        EXPECT_FALSE(reply.ok) << commonName;
        // A refused connection or a timeout would also give a failed reply, so the error text must
        // mention the certificate.
        EXPECT_NE(reply.error.find("certificate"), std::string::npos) << reply.error;
        EXPECT_EQ(server.served, 0);
    }
}

}  // namespace

#endif

// libsecret's headers come first: they use the word "signals", which Qt's headers define as a macro.
#include <libsecret/secret.h>

#include "dunmarro/ProtectKeys.h"

#include <sodium.h>

#include <atomic>

namespace brv {

TProtectKeyProvider::~TProtectKeyProvider() = default;

namespace {

// The schema name and the "purpose" attribute together identify the stored secret. Changing either
// hides a key already kept, and texts protected with it can no longer be read.
const SecretSchema* KeySchema() {
    static const SecretSchema schema = {
        "org.dunmarro.Brevane.ProtectKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char* KeyPurpose = "protected-texts";

// The key kept in the Secret Service as Base64 text (secrets there are texts).
class TSecretServiceKeyProvider final : public TProtectKeyProvider {
public:
    // key is assigned only on the paths that return true, so the caller's array stays as it was on
    // failure.
    bool GetKey(bool create, QByteArray& key) override {
        GError* error = nullptr;
        gchar* stored =
            secret_password_lookup_sync(KeySchema(), nullptr, &error, "purpose", KeyPurpose, nullptr);
        // A null result can mean that there is no such secret or that the lookup failed; error
        // tells the two apart. Testing it first keeps a failed lookup from being taken for a
        // missing key and replaced below.
        if (error != nullptr) {
            g_error_free(error);
            return false;
        }
        if (stored != nullptr) {
            QByteArray text(stored);
            secret_password_free(stored);
            const QByteArray decoded = QByteArray::fromBase64(text);
            sodium_memzero(text.data(), static_cast<size_t>(text.size()));
            // A stored secret of another length is refused and not overwritten, even when create
            // is true.
            if (decoded.size() != ProtectKeySize) {
                return false;
            }
            key = decoded;
            return true;
        }
        if (!create) {
            return false;
        }
        QByteArray fresh(ProtectKeySize, '\0');
        randombytes_buf(fresh.data(), ProtectKeySize);
        QByteArray text = fresh.toBase64();
        // The fresh key is handed out only once the store has accepted it; otherwise texts would
        // be protected with a key that is lost at exit.
        const gboolean saved =
            secret_password_store_sync(KeySchema(), SECRET_COLLECTION_DEFAULT, "Brevane", text.constData(),
                                       nullptr, &error, "purpose", KeyPurpose, nullptr);
        sodium_memzero(text.data(), static_cast<size_t>(text.size()));
        if (error != nullptr) {
            g_error_free(error);
        }
        if (!saved) {
            sodium_memzero(fresh.data(), ProtectKeySize);
            return false;
        }
        key = fresh;
        return true;
    }
};

TSecretServiceKeyProvider SecretServiceProvider;
std::atomic<TProtectKeyProvider*> CurrentProvider{nullptr};
std::atomic<int> ProviderGeneration{0};

}  // namespace

TProtectKeyProvider& ProtectKeyProvider() {
    TProtectKeyProvider* provider = CurrentProvider.load();
    return provider != nullptr ? *provider : SecretServiceProvider;
}

void SetProtectKeyProvider(TProtectKeyProvider* provider) {
    // The provider is stored before the count grows, so a thread that sees the new count also gets
    // the new provider.
    CurrentProvider.store(provider);
    ++ProviderGeneration;
}

int ProtectKeyProviderGeneration() {
    return ProviderGeneration.load();
}

}  // namespace brv

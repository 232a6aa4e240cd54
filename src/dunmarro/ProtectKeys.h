// Where the per-user key of protected texts comes from. The program keeps it in the desktop's Secret
// Service; tests put a provider of their own in its place. Where no Secret Service answers there is no key,
// and nothing is protected (texts are never stored in the clear instead).
#pragma once

#include <QByteArray>

namespace brv {

constexpr int ProtectKeySize = 32;

class TProtectKeyProvider {
public:
    virtual ~TProtectKeyProvider();
    // Sets key to the user's key of ProtectKeySize bytes and returns true. When the user has no key yet,
    // create true makes one and keeps it; create false returns false. False when the store does not answer.
    virtual bool GetKey(bool create, QByteArray& key) = 0;
};

// The provider that ProtectString and UnprotectString use: the Secret Service unless a test replaced it.
TProtectKeyProvider& ProtectKeyProvider();
// Replaces the provider (not owned); nullptr gives the Secret Service back.
void SetProtectKeyProvider(TProtectKeyProvider* provider);
// Grows by one with every replacement of the provider: what the user was told about one key store (that it
// does not answer) is told again about the next one, and once only while the same one serves.
int ProtectKeyProviderGeneration();

}  // namespace brv

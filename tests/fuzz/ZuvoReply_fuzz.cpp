// Reading a lab server's reply from arbitrary bytes: keys are read or one of the program's exceptions is
// raised; a payload count is never trusted beyond the bytes that arrive.
#include "zuvo/ZuvoClient.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The bytes arrive in two pieces, then the connection has nothing more.
    QByteArrayList pieces;
    for (const QByteArray& piece : {bytes.left(bytes.size() / 2), bytes.mid(bytes.size() / 2)}) {
        if (!piece.isEmpty()) {
            pieces.append(piece);
        }
    }
    brv::TZuvoTokenizer tokenizer([&pieces]() -> QByteArray {
        if (pieces.isEmpty()) {
            throw brv::EZuvoReadTimeout(QStringLiteral("Read timed out"));
        }
        return pieces.takeFirst();
    });
    brv::TZuvoMessage message;
    try {
        message.ReadReply(tokenizer);
        (void)message.Compose("XX");
    } catch (const brv::Exception&) {
    }
    (void)brv::ZuvoRenderMessage(bytes);
    return 0;
}

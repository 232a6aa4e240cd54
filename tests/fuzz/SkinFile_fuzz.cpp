// Fuzzing the skin pack reader: any input is either read or refused with the program's exception, in both
// reading modes, and what is read is written and read again to the same bytes.
#include "skin/Skin.h"

#include "FuzzApplication.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Write(brv::TSkin& ASkin) {
    brv::TBytesStream out;
    ASkin.SaveToStream(out);
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brv::fuzz::EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        // On demand: the values keep their place in the stream, which outlives the skin.
        brv::TBytesStream in(bytes);
        brv::TSkin skin;
        skin.SetMemoryOptimize(true);
        try {
            skin.LoadFromStream(in);
            skin.LoadResources();
        } catch (const brv::Exception&) {
        }
    }
    brv::TSkin skin;
    try {
        brv::TBytesStream in(bytes);
        skin.LoadFromStream(in);
    } catch (const brv::Exception&) {
        return 0;
    }
    const QByteArray written = Write(skin);
    brv::TSkin again;
    brv::TBytesStream in(written);
    again.LoadFromStream(in);
    brv::Assert(Write(again) == written, "a written skin reads back to other bytes");
    return 0;
}

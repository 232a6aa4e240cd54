// Fuzzing the rich text reader: any input is either read or refused with ERichTextError, and what is read
// comes back with the same text after it is written and read again.
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "FuzzApplication.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brv::fuzz::EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    try {
        brv::LoadRichText(bytes, document);
    } catch (const brv::ERichTextError&) {
        return 0;
    }
    QTextDocument again;
    brv::ReadRtf(brv::WriteRtf(document), again);
    brv::Assert(again.toPlainText() == document.toPlainText(),
                "written rich text reads back to another text");
    brv::Assert(again.blockCount() == document.blockCount(),
                "written rich text reads back to other paragraphs");
    return 0;
}

// The layout template reader in every version, with and without pictures, and what a read layout is
// used for next: the derived box sizes, a quarter turn, and writing it again.
#include <cstddef>
#include <cstdint>

#include "catalog/EntityRegistry.h"
#include "catalog/Layout.Storage.h"
#include "platform/imagepack/IEFileFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brv;
    if (size > (1 << 20))
        return 0;
    static const bool registered = (RegisterUserFileTypes(), true);
    (void)registered;
    IESetPixelLimit(1 << 16);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool preview : {true, false}) {
        try {
            TBytesStream in(bytes);
            TLayoutReader reader;
            reader.SetPreview(preview);
            std::unique_ptr<TLayout> layout(reader.LoadFromStream(in));
            for (const auto& layer : layout->Layers()) {
                layer->Width();
                layer->Height();
            }
            layout->GetCategories();
            layout->Rotate(90);
            TBytesStream out;
            TLayoutWriter writer;
            writer.SetStream(&out);
            writer.SaveToStream(*layout);
        } catch (const Exception&) {
        }
    }
    return 0;
}

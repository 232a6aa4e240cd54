/*
 * Turns the bytes of an animated cursor file into images and plays them in a widget. TAniIconFile
 * keeps the raw bytes, and ReadFrames walks them in file order through TRiffReader, passing each
 * frame's picture to IconFromResource. The first null image in the frame array marks the end of
 * the animation, for counting as well as for playing. TAniIcon owns one such object and a timer:
 * each timeout advances the jiffy count, and a change of frame comes back through OnChange as a
 * repaint.
 */
#include "skin/AniIcon.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace brv {

namespace {

// Bounds-checked little-endian reads over the file's bytes; reading past the end raises the stream's error.
class TRiffReader {
public:
    explicit TRiffReader(const QByteArray& AData) : FData(AData) {}

    // The position moves only after the check, so it never passes the end. The pointer leads into
    // the array itself and is valid only as long as those bytes are.
    const char* Take(int64_t ACount) {
        if (ACount < 0 || ACount > FData.size() - FPos) {
            throw EReadError(QStringLiteral("Stream read error"));
        }
        const char* p = FData.constData() + FPos;
        FPos += ACount;
        return p;
    }
    void Skip(int64_t ACount) { Take(ACount); }
    uint32_t U32() {
        const auto* p = reinterpret_cast<const uint8_t*>(Take(4));
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint16_t U16() {
        const auto* p = reinterpret_cast<const uint8_t*>(Take(2));
        return uint16_t(p[0] | p[1] << 8);
    }

private:
    // A reference, not a copy: the byte array must outlive the reader and stay unchanged while it
    // reads.
    const QByteArray& FData;
    int64_t FPos = 0;
};

struct TChunk {
    QByteArray ID;
    uint32_t Size = 0;
};

TChunk ReadChunk(TRiffReader& AReader) {
    TChunk chunk;
    // The identifier without spaces and control bytes.
    const char* id = AReader.Take(4);
    for (int i = 0; i < 4; ++i) {
        if (static_cast<uint8_t>(id[i]) > ' ') {
            chunk.ID.append(id[i]);
        }
    }
    chunk.Size = AReader.U32();
    return chunk;
}

// A substring test on the cleaned identifier, so a name padded with a space, such as "seq ",
// matches "seq".
bool Is(const TChunk& AChunk, const char* AWord) {
    return AChunk.ID.contains(AWord);
}

// Reads a table chunk of ASize bytes over ATable from index 0: what the table holds, the rest passed over.
void ReadTable(TRiffReader& AReader, uint32_t ASize, std::array<int32_t, 128>& ATable) {
    const uint32_t take = std::min<uint32_t>(ASize, MaxAniTableBytes);
    const char* data = AReader.Take(take);
    // Only whole entries are copied: a table of 10 bytes fills two entries and leaves the others
    // as they were.
    std::memcpy(ATable.data(), data, take / 4 * 4);
    AReader.Skip(ASize - take);
}

}  // namespace

QImage IconFromResource(const QByteArray& AData) {
    if (AData.startsWith("\x89PNG")) {
        return QImage::fromData(AData, "PNG").convertToFormat(QImage::Format_ARGB32);
    }
    try {
        TRiffReader reader(AData);
        const uint32_t headerSize = reader.U32();
        const auto width = static_cast<int32_t>(reader.U32());
        // The stored height counts the colour rows and the mask rows together: 64 stands for a
        // picture 32 high.
        const auto height = static_cast<int32_t>(reader.U32()) / 2;  // colour and mask
        reader.U16();
        const int bits = reader.U16();
        const uint32_t compression = reader.U32();
        reader.Skip(12);
        const uint32_t used = reader.U32();
        // The limits on width and height also keep the row arithmetic below far from overflow. A
        // negative size, as in a top-down bitmap, is refused here too.
        if (headerSize < 40 || compression != 0 || width <= 0 || height <= 0 || width > 256 || height > 256 ||
            (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
            return QImage();
        }
        // 36 bytes of the header have been read by now, so a 40-byte header leaves 4 to pass over.
        // The check above keeps this count positive.
        reader.Skip(int64_t(headerSize) - 36);
        QVector<QRgb> palette;
        if (bits <= 8) {
            // A count of 0 or one too large for the depth means the full palette, for example 16
            // colours at 4 bits.
            const uint32_t colours = used != 0 && used < (1u << bits) ? used : (1u << bits);
            for (uint32_t i = 0; i < colours; ++i) {
                const auto* p = reinterpret_cast<const uint8_t*>(reader.Take(4));
                palette.append(qRgb(p[2], p[1], p[0]));
            }
        }
        // Rows are padded to whole groups of 4 bytes: 33 pixels at 1 bit give (33 + 31) / 32 * 4 =
        // 8 bytes.
        const int stride = (width * bits + 31) / 32 * 4;
        const int maskStride = (width + 31) / 32 * 4;
        const auto* colour = reinterpret_cast<const uint8_t*>(reader.Take(int64_t(stride) * height));
        const auto* mask = reinterpret_cast<const uint8_t*>(reader.Take(int64_t(maskStride) * height));
        QImage image(width, height, QImage::Format_ARGB32);
        bool anyAlpha = false;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = colour + int64_t(height - 1 - y) * stride;
            const uint8_t* maskRow = mask + int64_t(height - 1 - y) * maskStride;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                QRgb c;
                if (bits == 32) {
                    c = qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
                    anyAlpha = anyAlpha || row[4 * x + 3] != 0;
                } else if (bits == 24) {
                    c = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                } else {
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4
                    // and x = 1 by 0, both within byte 0. An index beyond the palette becomes
                    // black.
                    const int index = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
                    c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
                }
                // A set mask bit means a transparent pixel. With 32 bits the pixel's own alpha is
                // kept at first, and the mask counts only if every alpha turns out to be 0.
                const bool clear = (maskRow[x / 8] >> (7 - x % 8)) & 1;
                out[x] = bits == 32 ? c : (clear ? qRgba(0, 0, 0, 0) : (c | 0xFF000000u));
            }
        }
        if (bits == 32 && !anyAlpha) {
            // No alpha in the pixels: the mask decides.
            for (int y = 0; y < height; ++y) {
                const uint8_t* maskRow = mask + int64_t(height - 1 - y) * maskStride;
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    const bool clear = (maskRow[x / 8] >> (7 - x % 8)) & 1;
                    out[x] = clear ? qRgba(0, 0, 0, 0) : (out[x] | 0xFF000000u);
                }
            }
        }
        return image;
    } catch (const EReadError&) {
        return QImage();
    }
}

// Counts up to the first null image, so a frame that could not be decoded hides the ones after it.
int TAniIconFile::FrameCount() const {
    int n = 0;
    while (n < MaxAniFrames && !FFrames[size_t(n)].isNull()) {
        ++n;
    }
    return n;
}

void TAniIconFile::LoadFromFile(const QString& AFileName) {
    const QFileInfo info(AFileName);
    if (info.suffix().toUpper() != QLatin1String("ANI") || !info.exists()) {
        return;
    }
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    FData = file.readAll();
    ReadFrames();
    if (OnChange) {
        OnChange();
    }
    FHasData = true;
}

void TAniIconFile::LoadFromStream(const QByteArray& ABytes) {
    FData = ABytes;
    ReadFrames();
    FHasData = true;
}

void TAniIconFile::Assign(const TAniIconFile* ASource) {
    if (ASource == nullptr) {
        FData.clear();
        FFrames.fill(QImage());
        FHasData = false;
        return;
    }
    FData = ASource->FData;
    FHasData = true;
    ReadFrames();
}

void TAniIconFile::ReadFrames() {
    if (FData.isEmpty()) {
        return;
    }
    TRiffReader reader(FData);
    // These 12 bytes are passed over unchecked; the form type is not compared.
    reader.Skip(12);  // "RIFF", its size and the form type
    TChunk chunk = ReadChunk(reader);
    if (!Is(chunk, "anih")) {
        reader.Skip(4);  // the list type
        chunk = ReadChunk(reader);
        if (!Is(chunk, "anih")) {
            // An information list of two texts.
            reader.Skip((int64_t(chunk.Size) + 1) / 2 * 2);
            chunk = ReadChunk(reader);
            reader.Skip((int64_t(chunk.Size) + 1) / 2 * 2);
            chunk = ReadChunk(reader);
        }
    }
    int32_t header[9];
    std::memcpy(header, reader.Take(36), sizeof header);
    // The nine values are assigned by position, so the field order of TAniHeader must stay that of
    // the file.
    FHeader = TAniHeader{header[0], header[1], header[2], header[3], header[4],
                         header[5], header[6], header[7], header[8]};
    // The header's rate is the default for every possible frame; a "rate" chunk then overwrites
    // entries from index 0, and a short one leaves the default in the rest.
    std::fill(FJifRates.begin(), FJifRates.begin() + 81, FHeader.jifRate);
    chunk = ReadChunk(reader);
    if (Is(chunk, "rate")) {
        ReadTable(reader, chunk.Size, FJifRates);
        chunk = ReadChunk(reader);
    }
    if (Is(chunk, "seq")) {
        ReadTable(reader, chunk.Size, FSequences);
        chunk = ReadChunk(reader);
    }
    if (!Is(chunk, "LIST")) {
        return;
    }
    reader.Skip(4);
    // Old frames go first; otherwise a shorter animation would run on into the tail of the
    // previous one.
    FFrames.fill(QImage());
    const int frames = std::clamp(FHeader.cFrames, 0, MaxAniFrames);
    for (int i = 0; i < frames; ++i) {
        const TChunk icon = ReadChunk(reader);
        if (icon.Size < 766) {
            break;
        }
        if (icon.Size > uint32_t(MaxAniFrameBytes)) {
            throw EInvalidAnimation(QStringLiteral("Animación no válida: un fotograma de %1 bytes").arg(icon.Size));
        }
        // Counts what is left of the chunk, including the 22 bytes of icon directory read next (6
        // + 12 + 4). With a chunk of 2238 bytes and an offset of 38, 16 more are skipped, size
        // becomes 2222 and 2200 bytes are taken, which ends exactly at the chunk's end.
        int64_t size = icon.Size;
        reader.Skip(6);
        reader.Skip(12);
        const uint32_t offset = reader.U32();
        if (offset > 22) {
            reader.Skip(int64_t(offset) - 22);
            size -= int64_t(offset) - 22;
        }
        // Reached when the offset points beyond the chunk; the frames read so far are kept.
        if (size < 22) {
            break;
        }
        const char* data = reader.Take(size - 22);
        FFrames[size_t(i)] = IconFromResource(QByteArray(data, qsizetype(size - 22)));
    }
    FCurFrame = 0;
    FJifCount = 0;
}

// The range test has to come before the array access. Frame 0 is selected even when it is null
// itself, in which case Draw paints nothing.
void TAniIconFile::SetCurrentFrame(int AIndex) {
    if (AIndex < 0 || AIndex >= MaxAniFrames || FFrames[size_t(AIndex)].isNull()) {
        AIndex = 0;
    }
    FCurFrame = AIndex;
    FJifCount = 0;
}

// Each step adds 2 to the count, and the frame changes once the count exceeds its rate. With rate
// 10 the counts 2 to 10 stay and 12 moves on, at the sixth step. A single frame wraps to itself
// and still fires OnChange.
void TAniIconFile::AdvanceFrame() {
    FJifCount += 2;
    if (FJifCount <= FJifRates[size_t(FCurFrame)]) {
        return;
    }
    FJifCount = 0;
    int next = FCurFrame + 1;
    if (next >= MaxAniFrames || FFrames[size_t(next)].isNull()) {
        next = 0;
    }
    FCurFrame = next;
    if (OnChange) {
        OnChange();
    }
}

void TAniIconFile::Draw(QPainter& APainter, const QPoint& ATopLeft) const {
    const QImage& frame = FFrames[size_t(FCurFrame)];
    if (!frame.isNull()) {
        APainter.drawImage(ATopLeft, frame);
    }
}

TAniIcon::TAniIcon(QWidget* AParent) : QWidget(AParent) {
    resize(32, 32);
    setAttribute(Qt::WA_TranslucentBackground);
    FAniFile.OnChange = [this] { update(); };
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, &TAniIcon::TimerStep);
}

void TAniIcon::SetAniFile(const TAniIconFile* AValue) {
    FAniFile.Assign(AValue);
    // Assign does not fire OnChange, so the repaint is asked for here.
    update();
}

void TAniIcon::SetAnimated(bool AValue) {
    FAnimated = AValue;
    // The timer is touched only when its state differs, so a repeated call with true does not
    // restart the running interval.
    if (AValue != FTimer.isActive()) {
        if (FTimer.isActive()) {
            FTimer.stop();
        } else {
            FTimer.start();
        }
    }
}

void TAniIcon::SetFrame(int AValue) {
    FAniFile.SetCurrentFrame(AValue);
    // Read back because an unusable index has been replaced by 0. Playing does not update FFrame,
    // which keeps the frame last set here.
    FFrame = FAniFile.CurrentFrame();
    update();
}

void TAniIcon::SetCenter(bool AValue) {
    FCenter = AValue;
    update();
}

void TAniIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!FTransparent) {
        p.fillRect(rect(), palette().window());
    }
    // Centring assumes a 32 x 32 picture whatever the frame's real size: a widget 48 wide gives an
    // offset of 8.
    FAniFile.Draw(p, FCenter ? QPoint((width() - 32) / 2, (height() - 32) / 2) : QPoint(0, 0));
    if (FButtonStyle && (FDragging || FHasMouse)) {
        const QColor dark(0x80, 0x80, 0x80);
        const QColor light(Qt::white);
        // Light above and dark below looks raised under the mouse; swapping the two looks pressed.
        const QColor topLeft = FDragging ? dark : light;
        const QColor bottomRight = FDragging ? light : dark;
        p.setPen(topLeft);
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(bottomRight);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
}

void TAniIcon::enterEvent(QEnterEvent* AEvent) {
    if (FAniFile.HasData() && FAnimateOnEnter && isEnabled()) {
        SetAnimated(true);
    }
    FHasMouse = true;
    update();
    QWidget::enterEvent(AEvent);
}

// Stops the timer whoever started it, so with FAnimateOnEnter set an animation begun through
// SetAnimated also ends here.
void TAniIcon::leaveEvent(QEvent* AEvent) {
    if (FAniFile.HasData() && FAnimateOnEnter && isEnabled()) {
        SetAnimated(false);
    }
    FHasMouse = false;
    update();
    QWidget::leaveEvent(AEvent);
}

void TAniIcon::mousePressEvent(QMouseEvent* AEvent) {
    if (AEvent->button() == Qt::LeftButton) {
        FDragging = true;
        if (FButtonStyle) {
            update();
        }
    }
    QWidget::mousePressEvent(AEvent);
}

// The release of any button ends the pressed state, though only the left one starts it.
void TAniIcon::mouseReleaseEvent(QMouseEvent* AEvent) {
    FDragging = false;
    if (FButtonStyle) {
        update();
    }
    QWidget::mouseReleaseEvent(AEvent);
}

}  // namespace brv

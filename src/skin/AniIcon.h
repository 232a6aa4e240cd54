// Animated cursor files (RIFF "ACON") played as a small animation: TAniIconFile reads the file into up to 64
// frames with their display times, TAniIcon is the control that steps through them every 20 ms.
//
// The reader takes an optional information list, the "anih" header, optional "rate" and "seq" chunks and a
// "LIST" of "icon" chunks (icon files of at least 766 bytes). Display times are in jiffies (1/60 s): a frame
// with rate r stays for r div 2 + 1 steps. Frames play in file order and wrap at the first missing one.
// Every length read from the file is checked against what remains; a file that ends inside a chunk raises
// the stream's read error, a frame larger than MaxAniFrameBytes is refused.
#pragma once

#include "rtl/Exceptions.h"

#include <QByteArray>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

namespace brv {

BRV_DECLARE_EXCEPTION(EInvalidAnimation, Exception)

constexpr int MaxAniFrames = 64;
constexpr int MaxAniFrameBytes = 20001;
constexpr int MaxAniTableBytes = 512;  // "rate" and "seq": 128 entries each

struct TAniHeader {
    int32_t cbSizeof = 0;
    int32_t cFrames = 0;
    int32_t cSteps = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t cBitCount = 0;
    int32_t cPlanes = 0;
    int32_t jifRate = 0;
    int32_t fl = 0;
};

class TAniIconFile {
public:
    TAniIconFile() = default;

    bool HasData() const { return FHasData; }
    // Fired when data is loaded from a file and when the animation moves to another frame.
    std::function<void()> OnChange;

    // Only a name with the extension ".ANI" (any case) of an existing file loads; anything else does nothing.
    void LoadFromFile(const QString& AFileName);
    // Copies the bytes and rebuilds the frames (no OnChange).
    void LoadFromStream(const QByteArray& ABytes);
    const QByteArray& SaveToStream() const { return FData; }
    // nullptr clears; another animation's bytes are copied and its frames rebuilt.
    void Assign(const TAniIconFile* ASource);

    const TAniHeader& Header() const { return FHeader; }
    int FrameCount() const;
    const QImage& FrameImage(int AIndex) const { return FFrames.at(size_t(AIndex)); }
    int JifRate(int AIndex) const { return FJifRates.at(size_t(AIndex)); }
    int Sequence(int AIndex) const { return FSequences.at(size_t(AIndex)); }
    int CurrentFrame() const { return FCurFrame; }
    // An index outside 0..63, or of a missing frame, selects frame 0; the jiffy count starts again.
    void SetCurrentFrame(int AIndex);
    // One step of 20 ms.
    void AdvanceFrame();
    // Draws the current frame at its natural size at the top-left corner.
    void Draw(QPainter& APainter, const QPoint& ATopLeft) const;

    // Always 32 x 32, never empty.
    int Width() const { return 32; }
    int Height() const { return 32; }

private:
    void ReadFrames();

    std::array<QImage, MaxAniFrames> FFrames;
    std::array<int32_t, 128> FJifRates{};
    std::array<int32_t, 128> FSequences{};
    TAniHeader FHeader;
    QByteArray FData;
    bool FHasData = false;
    int FCurFrame = 0;
    int FJifCount = 0;
};

// The picture of one icon resource (a DIB with its AND mask, or PNG data); a null image when it cannot be
// read.
QImage IconFromResource(const QByteArray& AData);

class TAniIcon : public QWidget {
    Q_OBJECT

public:
    explicit TAniIcon(QWidget* AParent = nullptr);

    TAniIconFile& AniFile() { return FAniFile; }
    void SetAniFile(const TAniIconFile* AValue);
    bool Animated() const { return FAnimated; }
    void SetAnimated(bool AValue);
    bool TimerRunning() const { return FTimer.isActive(); }
    int Frame() const { return FFrame; }
    void SetFrame(int AValue);
    bool Center() const { return FCenter; }
    void SetCenter(bool AValue);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool AValue) { FTransparent = AValue; }
    bool AnimateOnEnter() const { return FAnimateOnEnter; }
    void SetAnimateOnEnter(bool AValue) { FAnimateOnEnter = AValue; }
    bool ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(bool AValue) { FButtonStyle = AValue; }
    QString Version() const { return QStringLiteral("1.2.0.3"); }
    void SetVersion(const QString&) {}
    // One timer step.
    void TimerStep() { FAniFile.AdvanceFrame(); }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    TAniIconFile FAniFile;
    QTimer FTimer;
    bool FAnimated = false;
    int FFrame = 0;
    bool FTransparent = false;
    bool FAnimateOnEnter = false;
    bool FCenter = false;
    bool FButtonStyle = false;
    bool FHasMouse = false;
    bool FDragging = false;
};

}  // namespace brv

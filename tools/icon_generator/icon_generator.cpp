// Draws the GUI's pictures: the icons under branch/icons/ (each at its display size and at
// twice that size as "@2x" for high-density screens) and the loader animation
// branch/gifs/loader.gif.
// Usage: sorvane_icon_generator [--check] <branch-dir> <Ubuntu-Bold.ttf>
// With --check nothing is written: the run fails when a committed picture differs from what
// the generator draws now by more than raster engines' rounding (the tests' comparison).
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <functional>

#include "gif_writer.h"
#include "icns_writer.h"
#include "tests/support/image_compare.h"

namespace {

const QColor kMainText("#072D57");
const QColor kStepText("#1D3F66");
const QColor kDisabled("#9FA3A7");
const QColor kBlue("#0A7CFF");
const QColor kWhite("#FFFFFF");
const QColor kRed("#E64343");
const QColor kGreen("#2B9E4E");  // the scroll bar handle's green
const QColor kGreyBlue("#557192");
const QColor kStepIdle("#B7C2CE");

QString gFontFamily;
bool gCheck = false;
int gDifferences = 0;

// Text is rasterised by the platform's font engine, so drawings with glyphs come out within
// rounding of the committed ones only where those were made: on Linux (FreeType).
#ifdef Q_OS_LINUX
constexpr bool kGlyphsExact = true;
#else
constexpr bool kGlyphsExact = false;
#endif
bool gHasGlyphs = false;

// With --check: counts and reports a committed file whose pictures are not the drawing's.
void Report(const QString& file, const QString& why) {
    QTextStream(stderr) << "differs from the generator's drawing: " << file << " (" << why << ")\n";
    ++gDifferences;
}

QByteArray ReadCommitted(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Writes the file, or with --check compares it with the committed one.
bool Emit(const QString& file, const QImage& image) {
    if (gCheck && gHasGlyphs && !kGlyphsExact) {
        QTextStream(stdout) << "skipped (glyphs are rasterised differently off Linux): " << file
                            << "\n";
        return true;
    }
    if (gCheck) {
        const Sorvane::Test::ImageDifference difference =
            Sorvane::Test::CompareImages(image, QImage(file));
        if (!difference.Matches()) {
            Report(file, difference.Describe());
        }
        return true;
    }
    if (!image.save(file, "PNG")) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        return false;
    }
    return true;
}

bool Write(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        return false;
    }
    return true;
}

using Painter = std::function<void(QPainter&)>;

QPen RoundPen(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

bool WritePng(const QString& dir, const QString& name, QSize size, const Painter& paint) {
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        gHasGlyphs = false;
        paint(p);
        p.end();
        const QString file = QStringLiteral("%1/%2%3.png").arg(dir, name, scale == 1 ? "" : "@2x");
        if (!Emit(file, image)) {
            return false;
        }
    }
    return true;
}

void Disc(QPainter& p, QPointF centre, qreal radius, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

void Ring(QPainter& p, QPointF centre, qreal radius, const QColor& color, qreal width,
          const QColor& fill = Qt::transparent) {
    p.setPen(QPen(color, width));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
}

void Letter(QPainter& p, const QRectF& box, const QString& text, int pixelSize) {
    gHasGlyphs = true;
    QFont font(gFontFamily);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(font);
    p.setPen(kWhite);
    // Centre the capital height rather than the line box, so letters sit optically centred.
    const QFontMetricsF metrics(font);
    const QRectF glyph = metrics.tightBoundingRect(text);
    const QPointF origin(box.center().x() - glyph.width() / 2 - glyph.left(),
                         box.center().y() - glyph.height() / 2 - glyph.top());
    p.drawText(origin, text);
}

void BrowserIcon(QPainter& p, const QColor& color, const QString& letter) {
    Disc(p, {12, 12}, 11, color);
    Ring(p, {12, 12}, 8.6, QColor(255, 255, 255, 70), 1);
    Letter(p, QRectF(0, 0, 24, 24), letter, 12);
}

void SmartCard(QPainter& p, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0.5, 0.5, 34, 17), 2.5, 2.5);
    // Contact pad.
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(5, 5, 8, 7), 1.5, 1.5);
    p.setPen(QPen(color, 1));
    p.drawLine(QPointF(5, 8.5), QPointF(13, 8.5));
    p.drawLine(QPointF(9, 5), QPointF(9, 12));
    // Printed lines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(17, 6, 13, 2), 1, 1);
    p.drawRoundedRect(QRectF(17, 10, 9, 2), 1, 1);
}

void Chevron(QPainter& p, bool up) {
    p.setPen(RoundPen(kMainText, 1.5));
    p.setBrush(Qt::NoBrush);
    const qreal tip = up ? 4.5 : 8.5;
    const qreal base = up ? 8.5 : 4.5;
    const QPointF points[] = {{3, base}, {6.5, tip}, {10, base}};
    p.drawPolyline(points, 3);
}

void StepLine(QPainter& p, const QColor& color, bool dashed) {
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap);
    if (dashed) {
        pen.setDashPattern({1.5, 2.5});
    }
    p.setPen(pen);
    // Under the centre of the 20-pixel step icon, from just below one icon to just above
    // the next.
    p.drawLine(QPointF(10, 4), QPointF(10, 56));
}

bool DrawIcons(const QString& dir) {
    struct Icon {
        const char* name;
        QSize size;
        Painter paint;
    };
    const Icon icons[] = {
        // Status rows, 24 x 24.
        {"waiting",
         {24, 24},
         [](QPainter& p) {
             Ring(p, {12, 12}, 9, kDisabled, 1.5);
             p.setPen(RoundPen(kDisabled, 1.5));
             p.drawLine(QPointF(12, 12), QPointF(12, 7.5));
             p.drawLine(QPointF(12, 12), QPointF(15.5, 12));
         }},
        {"failed",
         {24, 24},
         [](QPainter& p) {
             Disc(p, {12, 12}, 10, kRed);
             p.setPen(RoundPen(kWhite, 2));
             p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
             p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
         }},
        {"success",
         {24, 24},
         [](QPainter& p) {
             Disc(p, {12, 12}, 10, kGreen);
             p.setPen(RoundPen(kWhite, 2));
             const QPointF tick[] = {{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}};
             p.drawPolyline(tick, 3);
         }},
        // Step indicator, 20 x 20, and its connector, 131 x 60.
        {"default-step",
         {20, 20},
         [](QPainter& p) {
             Ring(p, {10, 10}, 8.25, kStepIdle, 1.5, kWhite);
         }},
        {"focus-step",
         {20, 20},
         [](QPainter& p) {
             Ring(p, {10, 10}, 8.25, kBlue, 1.5, kWhite);
             Disc(p, {10, 10}, 4, kBlue);
         }},
        {"success-step",
         {20, 20},
         [](QPainter& p) {
             Disc(p, {10, 10}, 9, kBlue);
             p.setPen(RoundPen(kWhite, 1.8));
             const QPointF tick[] = {{6, 10.3}, {8.8, 13}, {14, 7.5}};
             p.drawPolyline(tick, 3);
         }},
        {"default-line", {131, 60}, [](QPainter& p) { StepLine(p, kStepIdle, true); }},
        {"focus-line", {131, 60}, [](QPainter& p) { StepLine(p, kBlue, false); }},
        // Browser chooser, 24 x 24.
        {"yandex", {24, 24}, [](QPainter& p) { BrowserIcon(p, kRed, QStringLiteral("Я")); }},
        {"chrome", {24, 24}, [](QPainter& p) { BrowserIcon(p, kBlue, QStringLiteral("C")); }},
        {"firefox", {24, 24}, [](QPainter& p) { BrowserIcon(p, kGreyBlue, QStringLiteral("F")); }},
        {"opera", {24, 24}, [](QPainter& p) { BrowserIcon(p, kMainText, QStringLiteral("O")); }},
        {"microsoft-edge",
         {24, 24},
         [](QPainter& p) { BrowserIcon(p, kGreen, QStringLiteral("E")); }},
        {"atom-browser",
         {24, 24},
         [](QPainter& p) { BrowserIcon(p, kDisabled, QStringLiteral("A")); }},
        // Kit chooser.
        {"smartcard-rutoken", {35, 18}, [](QPainter& p) { SmartCard(p, kRed); }},
        {"smartcard-jacarta", {35, 18}, [](QPainter& p) { SmartCard(p, kBlue); }},
        {"expand-down", {13, 13}, [](QPainter& p) { Chevron(p, false); }},
        {"expand-up", {13, 13}, [](QPainter& p) { Chevron(p, true); }},
        {"about",
         {18, 18},
         [](QPainter& p) {
             Ring(p, {9, 9}, 7.25, kDisabled, 1.3);
             Disc(p, {9, 5.7}, 1.1, kDisabled);
             p.setBrush(kDisabled);
             p.drawRoundedRect(QRectF(8.25, 7.8, 1.5, 5.4), 0.6, 0.6);
         }},
        // Primary action buttons (white on blue), 24 x 24.
        {"button-arrow",
         {24, 24},
         [](QPainter& p) {
             p.setPen(RoundPen(kWhite, 2));
             p.drawLine(QPointF(6, 12), QPointF(17.5, 12));
             const QPointF head[] = {{13, 7.5}, {17.5, 12}, {13, 16.5}};
             p.drawPolyline(head, 3);
         }},
    };
    for (const Icon& icon : icons) {
        if (!WritePng(dir, QString::fromLatin1(icon.name), icon.size, icon.paint)) {
            return false;
        }
    }
    return true;
}

// The loader: a blue arc turning over a pale track. Only the one blue over white is used,
// so the palette is the blend from white to blue, index 0 being transparent.
// A frame's palette indices as coverage levels: index i stands for about i - 1 of 255, and
// the transparent index 0 for coverage under 8, read as the top of that range.
QImage CoverageOf(const QByteArray& indices, int size) {
    QImage levels(size, size, QImage::Format_Grayscale8);
    for (int y = 0; y < size; ++y) {
        uchar* line = levels.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const int index = uchar(indices[y * size + x]);
            line[x] = uchar(index == 0 ? 7 : index - 1);
        }
    }
    return levels;
}

// Compares the committed loader's frames with the drawn ones by the coverage each pixel's
// palette index stands for, so that rounding at the transparency cut is not a difference.
void CheckLoader(const QString& file, const QVector<QRgb>& palette, const QList<QByteArray>& drawn,
                 int size) {
    QHash<QRgb, int> indexOf;
    for (int i = palette.size() - 1; i > 0; --i) {
        indexOf.insert(palette[i], i);
    }
    QImageReader reader(file, "gif");
    QList<QByteArray> committed;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        frame = frame.convertToFormat(QImage::Format_ARGB32);
        if (frame.size() != QSize(size, size)) {
            return Report(file, QStringLiteral("a frame of another size"));
        }
        QByteArray indices;
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                const int index = qAlpha(line[x]) == 0 ? 0 : indexOf.value(line[x], -1);
                if (index < 0) {
                    return Report(file, QStringLiteral("a colour outside the palette"));
                }
                indices.append(char(index));
            }
        }
        committed.append(indices);
    }
    if (committed.size() != drawn.size()) {
        return Report(
            file,
            QStringLiteral("%1 frames instead of %2").arg(committed.size()).arg(drawn.size()));
    }
    for (int i = 0; i < drawn.size(); ++i) {
        const Sorvane::Test::ImageDifference difference = Sorvane::Test::CompareImages(
            CoverageOf(drawn[i], size), CoverageOf(committed[i], size));
        if (!difference.Matches()) {
            return Report(file, QStringLiteral("frame %1: ").arg(i) + difference.Describe());
        }
    }
}

bool DrawLoader(const QString& file) {
    constexpr int kSize = 24;
    constexpr int kFrames = 12;
    constexpr int kDelayMs = 70;
    QVector<QRgb> palette(256);
    palette[0] = qRgb(255, 255, 255);
    for (int i = 1; i < 256; ++i) {
        const double t = (i - 1) / 254.0;
        auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
        palette[i] = qRgb(mix(255, kBlue.red()), mix(255, kBlue.green()), mix(255, kBlue.blue()));
    }
    Sorvane::Tools::GifWriter gif(kSize, kSize, palette);
    QList<QByteArray> drawn;
    for (int frame = 0; frame < kFrames; ++frame) {
        QImage image(kSize, kSize, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(3, 3, 18, 18);
        p.setPen(QPen(QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 40), 2.5));
        p.drawEllipse(circle);
        p.setPen(QPen(kBlue, 2.5, Qt::SolidLine, Qt::RoundCap));
        const int start = 90 - frame * (360 / kFrames);  // clockwise
        p.drawArc(circle, start * 16, -110 * 16);
        p.end();

        QByteArray indices;
        indices.reserve(kSize * kSize);
        for (int y = 0; y < kSize; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < kSize; ++x) {
                const int alpha = qAlpha(line[x]);
                indices.append(alpha < 8 ? char(0) : char(1 + std::lround(alpha * 254 / 255.0)));
            }
        }
        gif.AddFrame(indices, kDelayMs);
        drawn.append(indices);
    }
    if (gCheck) {
        CheckLoader(file, palette, drawn, kSize);
        return true;
    }
    return Write(file, gif.Finish());
}

// The program's icon in the Mac bundle: a blue tile with a smart card and a green tick,
// drawn on a 1024-unit canvas and scaled to each size of the container.
void AppIcon(QPainter& p) {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(100, 100, 824, 824), 185, 185);
    QLinearGradient gradient(0, 100, 0, 924);
    gradient.setColorAt(0, QColor("#3D9BFF"));
    gradient.setColorAt(1, kBlue);
    p.fillPath(tile, gradient);

    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(222, 312, 580, 370), 48, 48);
    p.setBrush(QColor("#F2C94C"));
    p.drawRoundedRect(QRectF(290, 400, 150, 120), 22, 22);
    p.setPen(QPen(QColor("#B8912A"), 10));
    p.drawLine(QPointF(290, 460), QPointF(440, 460));
    p.drawLine(QPointF(365, 400), QPointF(365, 520));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#C9D6E6"));
    p.drawRoundedRect(QRectF(480, 420, 250, 34), 17, 17);
    p.drawRoundedRect(QRectF(480, 486, 180, 34), 17, 17);

    Disc(p, {700, 700}, 150, kGreen);
    Ring(p, {700, 700}, 150, kWhite, 28);
    p.setPen(RoundPen(kWhite, 44));
    const QPointF tick[] = {{630, 705}, {682, 757}, {775, 650}};
    p.drawPolyline(tick, 3);
}

bool DrawAppIcon(const QString& file) {
    Sorvane::Tools::IcnsWriter icns;
    QList<QPair<QByteArray, QImage>> drawn;
    for (const char* type :
         {"icp4", "ic11", "icp5", "ic12", "icp6", "ic07", "ic13", "ic08", "ic14", "ic09"}) {
        const int pixels = Sorvane::Tools::IcnsWriter::PixelSize(type);
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixels / 1024.0, pixels / 1024.0);
        AppIcon(p);
        p.end();
        drawn.append({type, image.convertToFormat(QImage::Format_ARGB32)});
        if (!icns.Add(type, drawn.last().second)) {
            QTextStream(stderr) << "cannot add the " << type << " picture\n";
            return false;
        }
    }
    if (gCheck) {
        // The pictures, not the bytes: PNG compression may differ between zlib builds.
        QString why;
        if (!Sorvane::Test::IcnsMatch(icns.Finish(), ReadCommitted(file), &why)) {
            Report(file, why);
        }
        return true;
    }
    return Write(file, icns.Finish());
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    gCheck = args.removeAll(QStringLiteral("--check")) > 0;
    if (args.size() != 2) {
        QTextStream(stderr)
            << "usage: sorvane_icon_generator [--check] <branch-dir> <Ubuntu-Bold.ttf>\n";
        return 2;
    }
    const QString root = args[0];
    const int font = QFontDatabase::addApplicationFont(args[1]);
    if (font < 0) {
        QTextStream(stderr) << "cannot load the font " << args[1] << "\n";
        return 1;
    }
    gFontFamily = QFontDatabase::applicationFontFamilies(font).value(0);
    const QString icons = root + "/icons";
    const QString gifs = root + "/gifs";
    if (!QDir().mkpath(icons) || !QDir().mkpath(gifs)) {
        QTextStream(stderr) << "cannot create the output folders under " << root << "\n";
        return 1;
    }
    if (!DrawIcons(icons) || !DrawLoader(gifs + "/loader.gif") ||
        !DrawAppIcon(icons + "/sorvane.icns")) {
        return 1;
    }
    return gDifferences == 0 ? 0 : 1;
}

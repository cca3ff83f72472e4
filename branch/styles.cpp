#include "branch/styles.h"

#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QtMath>
#include <array>
#include <utility>
#include <vector>

namespace Sorvane::Branch {

namespace {

const char* SheetOf(Styles::ButtonStyle style) {
    switch (style) {
        case Styles::kPrimary:
            return "QPushButton {font-size: 13px;font-weight: 500;color: #FFFFFF;"
                   "background-color: #0A7CFF;border-radius: 2px;}"
                   "QPushButton:hover {background-color: #2289FF;}"
                   "QPushButton:disabled {background-color: grey;}";
        case Styles::kLink:
            return "QPushButton {font-size: 12px;font-weight: 500;color: #0A7CFF;"
                   "background: transparent;}"
                   "QPushButton:hover {border-radius: 3px;background-color: #E5EEFF;}";
        case Styles::kPlain:
            return "QPushButton {}";
    }
    return nullptr;
}

constexpr int kShadowBlur = 8;
constexpr int kShadowDx = 0;
constexpr int kShadowDy = 4;
const QColor kShadowColor(7, 45, 87, 20);
const QString kShadowKeeperName = QStringLiteral("sorvaneShadowKeeper");

// What the shadow covers around its widget: the blur on every side of the offset copy.
QMargins ShadowMargins() {
    return {kShadowBlur - kShadowDx, kShadowBlur - kShadowDy, kShadowBlur + kShadowDx,
            kShadowBlur + kShadowDy};
}

// `value` times `a` / 255, rounded as the painter does it.
int Scale(int value, uint a) {
    const uint t = static_cast<uint>(value) * a;
    return static_cast<int>((t + (t >> 8) + 0x80) >> 8);
}

// One pass of the two-sided exponential blur over `count` alpha values `step` apart: forward,
// then back from the last but one. Fixed point: the weight has 12 fraction bits, the state 10
// more than the 8-bit values.
void BlurLine(uchar* line, int count, int step, int weight) {
    int z = 0;
    auto blur = [&z, weight](uchar* value) {
        z += weight * ((int(*value) << 10) - (z >> 12));
        *value = static_cast<uchar>(z >> 22);
    };
    uchar* p = line;
    for (int i = 0; i < count; ++i, p += step) {
        blur(p);
    }
    p -= step;
    for (int i = count - 2; i >= 0; --i) {
        p -= step;
        blur(p);
    }
}

// The shadow alone of a widget's picture, as the drop-shadow effect paints it, covering the
// widget's rectangle grown by ShadowMargins(): the picture's alpha at the offset, halved,
// blurred along rows and then columns with the radius halved, scaled back up smoothly and
// tinted. The effect does the same on every repaint; here it is done once per outline, and
// not at all where the widget, painted over it, is opaque.
QImage BlurredShadow(const QImage& picture) {
    const QMargins m = ShadowMargins();
    const QSize full = picture.size().grownBy(m);
    const int w = full.width() / 2;
    const int h = full.height() / 2;
    if (w < 1 || h < 1) {
        return QImage();
    }
    // The picture's alpha on the grown area, lying at the blur's distance from the top left
    // corner (the offset included).
    const int stride = full.width();
    std::vector<uchar> alpha(static_cast<size_t>(stride) * static_cast<size_t>(full.height()));
    const int left = m.left() + kShadowDx;
    const int top = m.top() + kShadowDy;
    const int pictureWidth = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uchar* out = &alpha[static_cast<size_t>((y + top) * stride + left)];
        for (int x = 0; x < pictureWidth; ++x) {
            out[x] = static_cast<uchar>(qAlpha(in[x]));
        }
    }
    // Where the widget paints fully opaque it hides its shadow: per shadow row, one such run
    // of pixels that need not be made (its first one; none in the margins).
    const int wide = 2 * w;
    std::vector<std::pair<int, int>> hidden(static_cast<size_t>(2 * h), {0, 0});
    for (int y = 0; y < picture.height(); ++y) {
        const int row = y + m.top();
        if (row >= 2 * h) {
            break;
        }
        const uchar* in = &alpha[static_cast<size_t>((y + top) * stride + left)];
        int from = 0;
        while (from < pictureWidth && in[from] != 255) {
            ++from;
        }
        int to = from;
        while (to < pictureWidth && in[to] == 255) {
            ++to;
        }
        hidden[static_cast<size_t>(row)] = {qMin(wide, from + m.left()), qMin(wide, to + m.left())};
    }
    std::vector<uchar> half(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* upper = &alpha[static_cast<size_t>(2 * y * stride)];
        const uchar* lower = upper + stride;
        uchar* out = &half[static_cast<size_t>(y * w)];
        for (int x = 0; x < w; ++x) {
            const int a = (upper[2 * x] + upper[2 * x + 1]) >> 1;
            const int b = (lower[2 * x] + lower[2 * x + 1]) >> 1;
            out[x] = static_cast<uchar>((a + b) >> 1);
        }
    }
    // The weight at which a full value falls to 2/255 over the halved radius.
    const qreal radius = kShadowBlur / 2.0;
    const int weight = qRound((1 << 12) * (1 - qPow(2 / qreal(255), 1 / radius)));
    for (int y = 0; y < h; ++y) {
        BlurLine(&half[static_cast<size_t>(y * w)], w, 1, weight);
    }
    // The columns' passes row by row: the same sums per column, in an order the cache keeps.
    std::vector<int> z(static_cast<size_t>(w), 0);
    auto blurRow = [&z, &half, w, weight](int y) {
        uchar* row = &half[static_cast<size_t>(y * w)];
        for (int x = 0; x < w; ++x) {
            z[static_cast<size_t>(x)] +=
                weight * ((int(row[x]) << 10) - (z[static_cast<size_t>(x)] >> 12));
            row[x] = static_cast<uchar>(z[static_cast<size_t>(x)] >> 22);
        }
    };
    for (int y = 0; y < h; ++y) {
        blurRow(y);
    }
    for (int y = h - 2; y >= 0; --y) {
        blurRow(y);
    }
    // Back to full size: each pixel between its two nearest halved ones in each direction,
    // weighted 3:1 (as a smooth scaling by two samples), then tinted: the colour scaled by
    // that alpha.
    const QRgb colour = qPremultiply(kShadowColor.rgba());
    std::array<QRgb, 256> tint;
    for (uint a = 0; a < 256; ++a) {
        tint[a] = qRgba(Scale(qRed(colour), a), Scale(qGreen(colour), a), Scale(qBlue(colour), a),
                        Scale(qAlpha(colour), a));
    }
    std::vector<int> rows(static_cast<size_t>(wide) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* in = &half[static_cast<size_t>(y * w)];
        int* out = &rows[static_cast<size_t>(y * wide)];
        // Used by the shadow rows 2y-1 to 2y+2: hidden where all of them are.
        int from = 0;
        int to = wide;
        for (int r = qMax(0, 2 * y - 1); r <= qMin(2 * h - 1, 2 * y + 2); ++r) {
            from = qMax(from, hidden[static_cast<size_t>(r)].first);
            to = qMin(to, hidden[static_cast<size_t>(r)].second);
        }
        for (int x = 0; x < wide; ++x) {
            if (x == from && from < to) {
                x = to - 1;
                continue;
            }
            const int x0 = qMax(0, (x - 1) >> 1);
            const int x1 = qMin(w - 1, (x + 1) >> 1);
            out[x] = (x & 1) ? 3 * in[x0] + in[x1] : in[x0] + 3 * in[x1];
        }
    }
    QImage shadow(full, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    for (int y = 0; y < 2 * h; ++y) {
        const int* r0 = &rows[static_cast<size_t>(qMax(0, (y - 1) >> 1) * wide)];
        const int* r1 = &rows[static_cast<size_t>(qMin(h - 1, (y + 1) >> 1) * wide)];
        const int w0 = (y & 1) ? 3 : 1;
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        const auto [from, to] = hidden[static_cast<size_t>(y)];
        for (int x = 0; x < wide; ++x) {
            if (x == from && from < to) {
                x = to - 1;
                continue;
            }
            out[x] = tint[static_cast<size_t>((w0 * r0[x] + (4 - w0) * r1[x] + 8) >> 4)];
        }
    }
    return shadow;
}

// Paints a widget's drop shadow from a cached image, as a sibling stacked just under it. The
// image is made again only when the widget's size changes, not on every repaint.
class ShadowPainter : public QWidget {
public:
    explicit ShadowPainter(QWidget* target) : QWidget(target->parentWidget()), target_(target) {
        setObjectName(QStringLiteral("sorvaneShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        target->installEventFilter(this);
        Follow(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_) {
            switch (event->type()) {
                case QEvent::ParentChange:
                    setParent(target_->parentWidget());
                    Follow(true);
                    break;
                case QEvent::ZOrderChange:
                    Follow(true);
                    break;
                case QEvent::Resize:
                    cache_ = QImage();
                    Follow(false);
                    break;
                case QEvent::LayoutRequest:
                    // Its content moved (a card opened or closed): the outline may differ.
                    cache_ = QImage();
                    update();
                    break;
                case QEvent::Move:
                case QEvent::ShowToParent:
                case QEvent::HideToParent:
                    Follow(false);
                    break;
                default:
                    break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        if (!target_) {
            return;
        }
        if (cache_.isNull()) {
            QImage picture(target_->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            target_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            cache_ = BlurredShadow(picture);
        }
        QPainter painter(this);
        painter.drawImage(0, 0, cache_);
    }

private:
    // Geometry, stacking and visibility of the target.
    void Follow(bool restack) {
        QWidget* parent = parentWidget();
        if (!target_ || !parent) {
            hide();
            return;
        }
        setGeometry(target_->geometry().marginsAdded(ShadowMargins()));
        if (restack) {
            stackUnder(target_);
        }
        // Showing a child of a window not yet shown would style it early: a child never
        // hidden shows with its window anyway.
        const bool wanted = target_->isVisibleTo(parent);
        if (wanted == isHidden()) {
            setVisible(wanted);
        }
    }

    QPointer<QWidget> target_;
    QImage cache_;
};

// A child of the shadowed widget that ends its shadow with it; one per widget.
class ShadowKeeper : public QObject {
public:
    explicit ShadowKeeper(QWidget* target) : QObject(target), painter_(new ShadowPainter(target)) {
        setObjectName(kShadowKeeperName);
    }
    ~ShadowKeeper() override { delete painter_.data(); }

private:
    QPointer<ShadowPainter> painter_;
};

// Read icons by path; emptied before the application object goes, as pixmaps must be.
QHash<QString, QIcon>& Icons() {
    static QHash<QString, QIcon> icons;
    return icons;
}

bool& IconsRoutineAdded() {
    static bool added = false;
    return added;
}

void ForgetIcons() {
    Icons().clear();
    IconsRoutineAdded() = false;
}

}  // namespace

void Styles::SetStyle(QPushButton* button, ButtonStyle style) {
    if (button == nullptr) {
        return;
    }
    const char* sheet = SheetOf(style);
    if (sheet == nullptr) {
        return;
    }
    button->setStyleSheet(QString::fromLatin1(sheet));
    button->setCursor(Qt::PointingHandCursor);
}

void Styles::SetStyle(QScrollArea* area) {
    if (area == nullptr) {
        return;
    }
    area->setStyleSheet(QStringLiteral("QScrollArea {}"));
}

void Styles::SetShadow(QWidget* widget) {
    if (widget->findChild<QObject*>(kShadowKeeperName, Qt::FindDirectChildrenOnly) == nullptr) {
        new ShadowKeeper(widget);
    }
}

QIcon Styles::Icon(const QString& path) {
    QHash<QString, QIcon>& icons = Icons();
    auto found = icons.constFind(path);
    if (found != icons.constEnd()) {
        return found.value();
    }
    const QIcon icon(path);
    if (QCoreApplication::instance() != nullptr) {
        if (!IconsRoutineAdded()) {
            qAddPostRoutine(ForgetIcons);
            IconsRoutineAdded() = true;
        }
        icons.insert(path, icon);
    }
    return icon;
}

}  // namespace Sorvane::Branch

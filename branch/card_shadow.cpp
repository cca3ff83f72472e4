#include "branch/card_shadow.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QtMath>
#include <array>
#include <utility>
#include <vector>

namespace Sorvane::Branch {

namespace {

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

// One part of a shadow: its picture and where it lies on the shadow's widget.
struct ShadowPart {
    QPoint at;
    QImage picture;
};

// Each row's first run of fully opaque pixels of an alpha picture, [first, end) in the row's own x;
// an empty run where there is none.
std::vector<std::pair<int, int>> OpaqueRuns(const QImage& picture) {
    std::vector<std::pair<int, int>> runs(static_cast<size_t>(picture.height()));
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* in = picture.constScanLine(y);
        int from = 0;
        while (from < width && in[from] != 255) {
            ++from;
        }
        int to = from;
        while (to < width && in[to] == 255) {
            ++to;
        }
        runs[static_cast<size_t>(y)] = {from, to};
    }
    return runs;
}

// The shadow alone of a widget's alpha picture, as the drop-shadow effect paints it, covering
// the widget's rectangle grown by ShadowMargins(): the picture's alpha at the offset, halved,
// blurred along rows and then columns with the radius halved, scaled back up smoothly and
// tinted. The effect does the same on every repaint; here it is done once per outline. What
// the widget, painted over it, hides whole is left out: the shadow is kept as the parts
// around it, a fraction of the memory.
std::vector<ShadowPart> BlurredShadow(const QImage& picture) {
    const QMargins m = ShadowMargins();
    const QSize full = picture.size().grownBy(m);
    const int w = full.width() / 2;
    const int h = full.height() / 2;
    if (w < 1 || h < 1) {
        return {};
    }
    // The picture lies at the blur's distance from the top left corner, the offset included.
    const int left = m.left() + kShadowDx;
    const int top = m.top() + kShadowDy;
    const int pictureWidth = picture.width();
    const int pictureHeight = picture.height();
    // One row of the picture's alpha on the grown area.
    std::vector<uchar> upper(static_cast<size_t>(full.width()));
    std::vector<uchar> lower(upper.size());
    auto alphaRow = [&](int y, std::vector<uchar>& out) {
        std::fill(out.begin(), out.end(), uchar(0));
        const int row = y - top;
        if (row < 0 || row >= pictureHeight) {
            return;
        }
        std::copy_n(picture.constScanLine(row), pictureWidth, &out[static_cast<size_t>(left)]);
    };
    std::vector<uchar> half(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        alphaRow(2 * y, upper);
        alphaRow(2 * y + 1, lower);
        uchar* out = &half[static_cast<size_t>(y * w)];
        for (int x = 0; x < w; ++x) {
            const int a =
                (upper[static_cast<size_t>(2 * x)] + upper[static_cast<size_t>(2 * x + 1)]) >> 1;
            const int b =
                (lower[static_cast<size_t>(2 * x)] + lower[static_cast<size_t>(2 * x + 1)]) >> 1;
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

    // Where the widget paints fully opaque it hides its shadow: per shadow row, the run of
    // pixels that need not be made (none in the margins).
    const int wide = 2 * w;
    std::vector<std::pair<int, int>> hidden(static_cast<size_t>(2 * h), {0, 0});
    const std::vector<std::pair<int, int>> runs = OpaqueRuns(picture);
    for (int y = 0; y < pictureHeight && y + m.top() < 2 * h; ++y) {
        const auto [from, to] = runs[static_cast<size_t>(y)];
        hidden[static_cast<size_t>(y + m.top())] = {qMin(wide, from + m.left()),
                                                    qMin(wide, to + m.left())};
    }
    // The parts: bands of rows, each either whole or without the middle part that all its
    // rows hide, so long as that part is at least half the width.
    std::vector<ShadowPart> parts;
    auto addPart = [&parts](const QRect& area) {
        if (!area.isEmpty()) {
            QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            parts.push_back({area.topLeft(), picture});
        }
    };
    const int height = full.height();
    const int least = wide / 2;
    auto runOf = [&hidden, h](int y) {
        return y < 2 * h ? hidden[static_cast<size_t>(y)] : std::pair<int, int>{0, 0};
    };
    for (int y = 0; y < height;) {
        auto [from, to] = runOf(y);
        int end = y + 1;
        if (to - from < least) {
            while (end < height && runOf(end).second - runOf(end).first < least) {
                ++end;
            }
            addPart(QRect(0, y, full.width(), end - y));
        } else {
            for (; end < height; ++end) {
                const auto [nextFrom, nextTo] = runOf(end);
                if (qMin(to, nextTo) - qMax(from, nextFrom) < least) {
                    break;
                }
                from = qMax(from, nextFrom);
                to = qMin(to, nextTo);
            }
            addPart(QRect(0, y, from, end - y));
            addPart(QRect(to, y, full.width() - to, end - y));
        }
        y = end;
    }

    // Back to full size: each pixel between its two nearest halved ones in each direction,
    // weighted 3:1 (as a smooth scaling by two samples), then tinted: the colour scaled by
    // that alpha. Only the parts' pixels are made.
    const QRgb colour = qPremultiply(kShadowColor.rgba());
    std::array<QRgb, 256> tint;
    for (uint a = 0; a < 256; ++a) {
        tint[a] = qRgba(Scale(qRed(colour), a), Scale(qGreen(colour), a), Scale(qBlue(colour), a),
                        Scale(qAlpha(colour), a));
    }
    // A halved row scaled along x at `x`.
    auto scaled = [w](const uchar* in, int x) {
        const int x0 = qMax(0, (x - 1) >> 1);
        const int x1 = qMin(w - 1, (x + 1) >> 1);
        return (x & 1) ? 3 * in[x0] + in[x1] : in[x0] + 3 * in[x1];
    };
    for (ShadowPart& part : parts) {
        const int partLeft = part.at.x();
        const int partTop = part.at.y();
        const int end = qMin(wide, partLeft + part.picture.width());
        for (int y = partTop; y < qMin(2 * h, partTop + part.picture.height()); ++y) {
            const uchar* r0 = &half[static_cast<size_t>(qMax(0, (y - 1) >> 1) * w)];
            const uchar* r1 = &half[static_cast<size_t>(qMin(h - 1, (y + 1) >> 1) * w)];
            const int w0 = (y & 1) ? 3 : 1;
            const auto [from, to] = hidden[static_cast<size_t>(y)];
            auto* out = reinterpret_cast<QRgb*>(part.picture.scanLine(y - partTop));
            for (int x = partLeft; x < end; ++x) {
                if (x == from && from < to) {
                    x = to - 1;
                    continue;
                }
                const int a = w0 * scaled(r0, x) + (4 - w0) * scaled(r1, x);
                out[x - partLeft] = tint[static_cast<size_t>((a + 8) >> 4)];
            }
        }
    }
    return parts;
}

// Whether every pixel of `area` in `picture` is fully opaque; stops at the first that is not.
bool Opaque(const QImage& picture, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* in = picture.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (in[x] != 255) {
                return false;
            }
        }
    }
    return true;
}

// Paints into `picture`, at `offset` and within `clip`, what of `widget` its outline needs:
// the widget itself, then each child that is not wholly over opaque pixels already painted
// there, in the same way. A child over opaque pixels cannot change their alpha, so the alpha
// is that of painting everything, for less work.
void PaintOutline(QWidget* widget, QImage& picture, const QPoint& offset, const QRect& clip) {
    widget->render(&picture, offset, QRegion(clip.translated(-offset)), QWidget::RenderFlags());
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow() || child->isHidden()) {
            continue;
        }
        const QRect area = child->geometry().translated(offset).intersected(clip);
        if (!area.isEmpty() && !Opaque(picture, area)) {
            PaintOutline(child, picture, offset + child->pos(), area);
        }
    }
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
                    cached_ = false;
                    Follow(false);
                    break;
                case QEvent::LayoutRequest:
                    // Its content moved (a card opened or closed): the outline may differ.
                    cached_ = false;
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
        if (!cached_) {
            // Only the alpha counts: painted as alpha alone it is the same, in a quarter of
            // the memory.
            QImage picture(target_->size(), QImage::Format_Alpha8);
            picture.fill(0);
            if (!picture.isNull()) {
                PaintOutline(target_, picture, QPoint(), picture.rect());
            }
            cache_ = BlurredShadow(picture);
            cached_ = true;
        }
        QPainter painter(this);
        for (const ShadowPart& part : cache_) {
            painter.drawImage(part.at, part.picture);
        }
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
    std::vector<ShadowPart> cache_;
    bool cached_ = false;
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

}  // namespace

void CardShadow::Cast(QWidget* widget) {
    if (widget->findChild<QObject*>(kShadowKeeperName, Qt::FindDirectChildrenOnly) == nullptr) {
        new ShadowKeeper(widget);
    }
}

}  // namespace Sorvane::Branch

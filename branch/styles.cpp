#include "branch/styles.h"

#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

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

// The shadow alone of a widget's picture, as the drop-shadow effect paints it, covering the
// widget's rectangle grown by ShadowMargins(). The effect itself makes it: it blurs a copy
// moved so far down that the picture never overlaps it, and the copy is cut out. The shift is
// even, so the effect's half-size blur samples the same pixel pairs as at the real offset.
QImage BlurredShadow(const QImage& picture) {
    const int w = picture.width();
    const int h = picture.height();
    const int shift = h + 4 * kShadowBlur + (h % 2);
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(picture));
    auto* effect = new QGraphicsDropShadowEffect();
    effect->setBlurRadius(kShadowBlur);
    effect->setOffset(kShadowDx, shift);
    effect->setColor(kShadowColor);
    item->setGraphicsEffect(effect);
    const QRect all(-kShadowBlur, 0, w + 2 * kShadowBlur, shift + h + kShadowBlur + 1);
    scene.setSceneRect(all);
    QImage canvas(all.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        scene.render(&painter, QRectF(canvas.rect()), QRectF(all));
    }
    const QMargins m = ShadowMargins();
    const QRect cut = QRect(0, 0, w, h).marginsAdded(m).translated(kShadowDx, shift - kShadowDy);
    return canvas.copy(cut.translated(-all.topLeft()));
}

// Paints a widget's drop shadow from a cached image, as a sibling stacked just under it. The
// image is made again only when the widget's size changes, not on every repaint.
class ShadowPainter : public QWidget {
public:
    explicit ShadowPainter(QWidget* target) : QWidget(target->parentWidget()), target_(target) {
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

}  // namespace Sorvane::Branch

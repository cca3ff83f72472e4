/*
 * Shows a list of packages, one row each, with a picture, a text and an update button that appears
 * only when needed. AddPkg creates a row and files it in pkgs_ under the package name; from then
 * on SetStatus finds it by that name and redraws it. The picture is either a still icon or a
 * running animation, and both go through DropMovie so that a label has at most one animation. The
 * update button only emits UpdateClicked with the name; the row waits for the next SetStatus.
 */
#include "branch/pkg_status_widget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include "branch/styles.h"

namespace Sorvane::Branch {

namespace {

const QString kWaitingIcon = QStringLiteral(":/branch/icons/waiting.png");
const QString kFailedIcon = QStringLiteral(":/branch/icons/failed.png");
const QString kSuccessIcon = QStringLiteral(":/branch/icons/success.png");
const QString kLoader = QStringLiteral(":/branch/gifs/loader.gif");

// A replaced animation would keep ticking unseen as the label's child; drop it.
void DropMovie(QLabel* icon) {
    // Null while the label shows a still picture, so there is nothing to drop. Otherwise the label
    // lets go of the movie before it is deleted.
    QMovie* movie = icon->movie();
    if (movie != nullptr) {
        icon->clear();
        delete movie;
    }
}

void ShowIcon(QLabel* icon, const QString& path) {
    DropMovie(icon);
    // The label's size is fixed when the row is made, so it is already right here, before any
    // layout has run.
    icon->setPixmap(Styles::Icon(path).pixmap(icon->size(), QIcon::Normal, QIcon::Off));
}

void ShowLoader(QLabel* icon) {
    DropMovie(icon);
    // The label is the parent, so an animation still running is deleted along with its row.
    auto* movie = new QMovie(kLoader, QByteArray(), icon);
    movie->setScaledSize(icon->size());
    icon->setMovie(movie);
    movie->start();
}

}  // namespace

PkgStatusWidget::PkgStatusWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    layout_ = new QVBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    setLayout(layout_);
}

PkgStatusWidget::~PkgStatusWidget() = default;

void PkgStatusWidget::AddPkg(const QString& name) {
    // A repeated name keeps its row and the status it has reached.
    if (pkgs_.count(name) != 0) {
        return;
    }
    Pkg pkg = CreatePkg(name);
    layout_->addWidget(pkg.row, 0, Qt::AlignLeft | Qt::AlignTop);
    pkgs_.emplace(name, std::move(pkg));
    // Must come after emplace: SetStatus looks the name up and ignores one it does not find.
    SetStatus(name, kWaiting, 0);
}

PkgStatusWidget::Pkg PkgStatusWidget::CreatePkg(const QString& name) {
    auto* rowLayout = new QHBoxLayout();
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(5);
    rowLayout->setAlignment(Qt::AlignLeft);

    Pkg pkg;
    // Set here because SetStatus returns from kWaiting without recording it, so the first call
    // would leave the field unset.
    pkg.status = kWaiting;
    pkg.name = name;

    auto* row = new QFrame(this);
    row->setLayout(rowLayout);
    pkg.row = row;

    pkg.icon = new QLabel(row);
    pkg.icon->setFixedSize(24, 24);
    rowLayout->addWidget(pkg.icon, 0, Qt::AlignLeft);

    pkg.text = new QLabel(row);
    // The disabled colour is what greys out a waiting row; SetStatus switches it by enabling or
    // disabling the label.
    pkg.text->setStyleSheet(
        QStringLiteral("QLabel {font-weight: 400;font-size: 14px;color: "
                       "#072D57;}QLabel:disabled {color: #9FA3A7;}"));
    // Names come from the downloaded configuration: show markup, never interpret it.
    pkg.text->setTextFormat(Qt::PlainText);
    pkg.text->setWordWrap(true);
    pkg.text->setFixedWidth(260);
    pkg.text->setText(name);
    rowLayout->addWidget(pkg.text, 0, Qt::AlignLeft);

    pkg.updateButton = new QPushButton(row);
    Styles::SetStyle(pkg.updateButton, Styles::kLink);
    pkg.updateButton->setText(QStringLiteral("Обновить"));
    rowLayout->addWidget(pkg.updateButton, 0, Qt::AlignLeft);
    // The name is captured by value, since the button outlives this call and the reference passed
    // in.
    connect(pkg.updateButton, &QPushButton::clicked, this,
            [this, name]() { emit UpdateClicked(name); });
    // An explicit hide lasts when the row is shown later; only kNeedUpdate brings the button out.
    pkg.updateButton->hide();
    return pkg;
}

void PkgStatusWidget::SetStatus(const QString& name, Status status, int percent) {
    auto it = pkgs_.find(name);
    if (it == pkgs_.end()) {
        return;
    }
    Pkg& pkg = it->second;
    // Undoes what an earlier status may have left, the grey text of kWaiting or the button of
    // kNeedUpdate, so statuses may follow in any order.
    pkg.text->setEnabled(true);
    pkg.updateButton->hide();

    switch (status) {
        case kWaiting:
            ShowIcon(pkg.icon, kWaitingIcon);
            pkg.text->setText(pkg.name);
            pkg.text->setEnabled(false);
            return;  // the waiting state is shown, not recorded
        case kChecking:
            ShowLoader(pkg.icon);
            // Texts are built from the stored name, not from the label, so prefixes do not pile up
            // from one status to the next.
            pkg.text->setText(QStringLiteral("Проверка ") + pkg.name);
            break;
        case kNotFound:
            ShowIcon(pkg.icon, kFailedIcon);
            pkg.text->setText(QStringLiteral("Не нашли ") + pkg.name);
            break;
        case kNeedUpdate:
            ShowIcon(pkg.icon, kFailedIcon);
            pkg.text->setText(QStringLiteral("Пожалуйста обновите ") + pkg.name);
            pkg.updateButton->show();
            break;
        case kFound:
            ShowIcon(pkg.icon, kSuccessIcon);
            pkg.text->setText(QStringLiteral("Нашли ") + pkg.name);
            break;
        case kInstalling:
            ShowLoader(pkg.icon);
            pkg.text->setText(QStringLiteral("Установка ") + pkg.name);
            break;
        case kDownloading:
            // Percent updates of one download keep the running animation; a row that
            // shows another picture meanwhile (waiting) gets the loader back.
            if (pkg.status != kDownloading || pkg.icon->movie() == nullptr) {
                // After 40 %, a call with 41 changes only the text. After 40 %, kWaiting and 41 %,
                // the recorded status is still kDownloading but the movie is gone, so the loader
                // starts again.
                ShowLoader(pkg.icon);
            }
            // The only status that uses percent; the number is shown as passed, without a range
            // check.
            pkg.text->setText(QStringLiteral("Загрузка ") + pkg.name +
                              QStringLiteral("\n(загрузка ") + QString::number(percent) +
                              QStringLiteral("%)"));
            break;
        case kDownloadFailed:
            ShowIcon(pkg.icon, kFailedIcon);
            pkg.text->setText(QStringLiteral("Не удалось загрузить ") + pkg.name);
            break;
        case kInstallFailed:
            ShowIcon(pkg.icon, kFailedIcon);
            pkg.text->setText(QStringLiteral("Не удалось установить ") + pkg.name);
            break;
        case kInstalled:
            ShowIcon(pkg.icon, kSuccessIcon);
            pkg.text->setText(QStringLiteral("Установили ") + pkg.name);
            break;
        case kConfigureFailed:
            ShowIcon(pkg.icon, kFailedIcon);
            pkg.text->setText(QStringLiteral("Не удалось настроить ") + pkg.name);
            break;
        case kFailed:
            ShowIcon(pkg.icon, kFailedIcon);
            pkg.text->setText(pkg.name);
            break;
        case kSucceeded:
            ShowIcon(pkg.icon, kSuccessIcon);
            pkg.text->setText(pkg.name);
            break;
        default:
            return;  // no such state
    }
    // Reached only through break, so kWaiting and unknown values keep the previous record. That
    // record serves to tell a continued download from a new one.
    pkg.status = status;
}

}  // namespace Sorvane::Branch

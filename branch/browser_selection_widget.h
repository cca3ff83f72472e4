#pragma once

#include <QWidget>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/web_browser.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Sorvane::Branch {

// The browser chooser: one button per installed browser the GUI knows; a click makes that
// browser the process-wide chosen browser and frames its button.
class BrowserSelectionWidget : public QWidget {
    Q_OBJECT

public:
    struct BrowserButton {
        Core::WebBrowser::Type type = Core::WebBrowser::Type::kNone;
        QPushButton* button = nullptr;
    };

    // Icon resource and title per browser kind; kinds without an entry get no button.
    // One table for the whole program, built during static initialisation.
    inline static const std::map<Core::WebBrowser::Type, std::pair<std::string, std::string>>
        browserIconTitle_ = {
            {Core::WebBrowser::Type::kYandex, {":/branch/icons/yandex.png", "Яндекс Браузер"}},
            {Core::WebBrowser::Type::kGoogleChrome, {":/branch/icons/chrome.png", "Google Chrome"}},
            {Core::WebBrowser::Type::kFirefox, {":/branch/icons/firefox.png", "Mozilla Firefox"}},
            {Core::WebBrowser::Type::kOpera, {":/branch/icons/opera.png", "Opera"}},
            {Core::WebBrowser::Type::kMicrosoftEdge,
             {":/branch/icons/microsoft-edge.png", "Microsoft Edge"}},
        };

    explicit BrowserSelectionWidget(QWidget* parent = nullptr,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~BrowserSelectionWidget() override;

    // New parentless labels that the caller owns; empty when no button is highlighted.
    QLabel* GetBrowserIcon();
    QLabel* GetBrowserTitle();

private:
    void DrawBrowsers();
    QPushButton* CreateBrowserPushButton(Core::WebBrowser::Type type);
    void OnBrowserClicked(size_t index);

    QVBoxLayout* layout_ = nullptr;
    QFrame* frame_ = nullptr;
    QHBoxLayout* buttonsLayout_ = nullptr;
    std::vector<BrowserButton> buttons_;
    std::vector<BrowserButton>::iterator selected_;
};

}  // namespace Sorvane::Branch

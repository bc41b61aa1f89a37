// The plug-in's own window over the table: the bank (purse, bank balance, deposit and withdraw)
// and the shop (prices, the props held, buy, use, the throw target), with the keys that work at
// the table and the answer to the last request.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "props/plugin/propstate.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace vexal::props {

class PropWindow : public QWidget {
public:
    enum class Page { Bank, Shop };
    struct Actions {
        std::function<void(const std::string&)> deposit;
        std::function<void(const std::string&)> withdraw;
        std::function<void(uint8_t, int)> buy;
        std::function<void()> useCounter;
        std::function<void(uint8_t)> throwProp;
        std::function<void(int)> chooseTarget;  // a relative seat
        std::function<void(int)> key;           // F1..F6 pressed in this window: 112..117
    };
    struct Target {
        int relativeSeat = 0;
        std::string name;
    };

    PropWindow(QWidget* tableWindow, Actions actions);

    void open(Page page);
    void showWallet(const Wallet& wallet);
    void showStatus(const StatusLine& line);
    void showTargets(const std::vector<Target>& targets, int current);
    void setOnline(bool online);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* bankPage();
    QWidget* shopPage();

    Actions m_actions;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_purse = nullptr;
    QLabel* m_bank = nullptr;
    QLineEdit* m_amount = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_target = nullptr;
    struct ShopRow {
        QLabel* price = nullptr;
        QLabel* held = nullptr;
        QSpinBox* count = nullptr;
    };
    ShopRow m_rows[kPropTypes];
    std::vector<QPushButton*> m_requestButtons;
};

}  // namespace vexal::props

// `BankButton`: the prop plug-in's bank button on the table's lower panel. It owns its widget, shows
// itself while the plug-in runs and reports clicks; what a click does is the plug-in model's.
#pragma once

#include <QObject>
#include <functional>

namespace vexal {

class MainForm;
class PictureButton;

class BankButton : public QObject {
    Q_OBJECT
public:
    explicit BankButton(MainForm& form);

    void show(bool shown);
    PictureButton* button() const { return m_button; }
    // Laid out again for the table's size.
    void place();

    std::function<void()> onClicked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainForm& m_form;
    PictureButton* m_button = nullptr;
    bool m_hovered = false;  // the hover picture, once shown, stays
};

}  // namespace vexal

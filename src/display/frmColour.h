#pragma once
// The colour chooser "Colour": twenty basic colours, a gradient bar with a
// draggable pointer for each of red, green and blue, a box for each channel
// and a sample. One shared, modeless instance.
//
// A request names its requester; only that requester takes the answer. A
// request that arrives while the chooser is open replaces the requester but
// keeps the channels shown.

#include <array>
#include <cstdint>
#include <functional>

#include <QPointer>
#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kuv::gui {

class frmColour : public QWidget {
    Q_OBJECT

  public:
    struct Request {
        // Who asked; when it is gone, nobody takes the answer.
        QPointer<QWidget> requester;
        // The colour shown when the chooser loads (red + 256 green + 65536 blue).
        std::int32_t startColour = 0;
        // OK: the sample's colour value.
        std::function<void(std::int32_t)> onOk;
        // Cancel (not the close box); may be empty.
        std::function<void()> onCancel;
        // Whether the requester gets the focus back when the chooser closes.
        bool focusRequesterOnClose = false;
    };

    enum Channel { Red = 0, Green = 1, Blue = 2 };

    // Loads the chooser if it is not loaded (reading the request's start
    // colour), places it centred at Top 1000 and shows it.
    static frmColour* open(Request request);
    static frmColour* instance();

    explicit frmColour(QWidget* parent = nullptr);

    int channel(Channel c) const { return chosen_[c]; }
    std::int32_t sampleValue() const { return sampleValue_; }
    QWidget* requester() const { return request_.requester.data(); }

    // The controls, by their form names.
    QFrame* basicColour(int number) const { return basic_[static_cast<size_t>(number - 1)]; }
    QFrame* picSample() const { return picSample_; }
    QLineEdit* channelBox(Channel c) const { return boxes_[c]; }
    QWidget* bar(Channel c) const { return bars_[c]; }
    QWidget* pointer(Channel c) const { return pointers_[c]; }
    QGroupBox* Frame1() const { return frame1_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

    // The user's actions.
    void takeBasicColour(int number);
    void takeTypedValue(Channel c);
    void okClicked();
    void cancelClicked();

    static constexpr int kWidth = 5340;
    static constexpr int kHeight = 3540;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void load(const Request& request);
    void setChannel(Channel c, int value);
    void showSample();
    void placePointer(Channel c);
    void dragPointer(Channel c, int localY);

    Request request_;
    std::array<int, 3> chosen_{0, 0, 0};
    std::array<bool, 3> dragging_{false, false, false};
    std::int32_t sampleValue_ = 0;

    std::array<QFrame*, 20> basic_{};
    QFrame* picSample_ = nullptr;
    std::array<QLineEdit*, 3> boxes_{};
    std::array<QWidget*, 3> bars_{};
    std::array<QWidget*, 3> pointers_{};
    QGroupBox* frame1_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

}  // namespace kuv::gui

#pragma once
// frmHelp: the help viewer ("KUV Help"), one shared instance. Its Contents
// tab lists the topics of help_files/contents.hlp, its Index tab the
// keywords of help_files/index.hlp with the places where they occur; the
// chosen topic (an HTML or plain text file in the help folder) is shown
// beside the lists. The topic can be searched, copied and printed.

#include <filesystem>
#include <string>
#include <vector>

#include <QRect>
#include <QWidget>

#include "dialogs/help_lists.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace kuv::gui {

class frmHelp : public QWidget {
    Q_OBJECT
  public:
    // A viewer over `helpFolder` (the program folder's help_files when
    // empty); it opens on the Contents tab with the first topic shown.
    explicit frmHelp(std::filesystem::path helpFolder = {});

    // Opens the shared viewer as the Help menu does and returns it.
    static frmHelp* showHelp();

    // "1" on the Contents tab, "0" on the Index tab.
    const std::string& mode() const { return mode_; }
    // The topic file last shown ("" when none).
    const std::string& shownTopic() const { return shownTopic_; }
    const std::filesystem::path& helpFolder() const { return helpFolder_; }

    void loadContents();
    void showEntry();
    void showPlace();
    void clickContents();
    void clickIndex();
    void display();
    void copyTopic();
    void printTopic();
    void findInText();
    void findNext();
    // A key released in txtSearch on the Index tab.
    void typeAhead();
    // Enter in txtSearch.
    void searchEnter();

    std::vector<ContentsEntry> contentsTable;
    std::vector<HelpPlace> placesTable;

    QLabel* lblContents = nullptr;
    QLabel* lblIndex = nullptr;
    QLineEdit* txtSearch = nullptr;
    QListWidget* lstContents = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* lstWhere = nullptr;
    QPushButton* cmdDisplay = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdCopy = nullptr;
    QLineEdit* txtFind = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdNext = nullptr;
    QTextBrowser* txtHelp = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool fileFound(const std::string& name) const;
    void helpFileNotFound();
    bool readList(const std::string& name, std::string& text) const;
    void showTopic(const std::string& file);
    void selectInTopic(std::size_t position, std::size_t length);
    std::u16string topicText() const;
    void setTabFront(bool contents);

    std::filesystem::path helpFolder_;
    QRect contentsTab_, indexTab_;  // tab label places, their tops aside
    std::string mode_ = "1";
    std::string shownTopic_;
    TopicSearch search_;
    bool programmatic_ = false;
    bool closing_ = false;
};

// Opens the help viewer (the Help menu's Contents command).
void openHelp();

}  // namespace kuv::gui

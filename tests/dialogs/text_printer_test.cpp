/*
 * Prints text into PDF files through QPrinter and compares the page count returned with the pages
 * found in the file. The printing tests create a printer on a file in dir_, pass it to
 * printTextPages with the settings, and then look at the result, the printer or the recorded
 * messages. The last test covers the global source of the settings.
 */
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include "dialogs/text_printer.h"
#include "dialogs_gui_support.h"

namespace kuv::test {
namespace {

// Counts the page objects by their type entry. The lookahead keeps /Type /Pages, the node above
// the pages, out of the count. A file that cannot be opened gives -1, which no real count can
// equal.
int pdfPageCount(const std::filesystem::path& pdf) {
    QFile f(QString::fromStdString(pdf.string()));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    return static_cast<int>(
        QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page(?![a-zA-Z])")));
}

class TextPrinterTest : public DialogTest {
  protected:
    std::unique_ptr<QPrinter> pdfPrinter(const std::string& name) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString((dir_ / name).string()));
        // With no margins on the printer itself, only those in TextPrintSettings reduce the area
        // for the text.
        p->setPageMargins(QMarginsF(0, 0, 0, 0));
        return p;
    }
};

TEST_F(TextPrinterTest, OnePageOfText) {
    auto printer = pdfPrinter("one.pdf");
    TextPrintSettings s;
    const auto r =
        gui::printTextPages("Order\tLinks\r\n1\t12\r\n\r\nA closing line.\r\n", s, printer.get());
    EXPECT_TRUE(r.printed);
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(pdfPageCount(dir_ / "one.pdf"), 1);
    EXPECT_TRUE(rec_.messages.empty());
}

TEST_F(TextPrinterTest, LongTextsBreakIntoPagesAndLegalPaperHoldsMore) {
    std::string text;
    for (int i = 1; i <= 400; ++i) text += "Line " + std::to_string(i) + " of the report\r\n";
    TextPrintSettings s;
    s.printQuality = "Draft";
    auto letter = pdfPrinter("letter.pdf");
    const auto onLetter = gui::printTextPages(text, s, letter.get());
    ASSERT_TRUE(onLetter.printed);
    EXPECT_GE(onLetter.pages, 6);
    EXPECT_EQ(pdfPageCount(dir_ / "letter.pdf"), onLetter.pages);

    // Only the paper changes between the two runs, so the lower page count comes from the longer
    // sheet.
    s.paperSize = "Legal";
    auto legal = pdfPrinter("legal.pdf");
    const auto onLegal = gui::printTextPages(text, s, legal.get());
    ASSERT_TRUE(onLegal.printed);
    EXPECT_LT(onLegal.pages, onLetter.pages);
    EXPECT_EQ(pdfPageCount(dir_ / "legal.pdf"), onLegal.pages);

    // Wider margins hold fewer lines.
    s.paperSize = "Letter";
    s.paperUnits = "mm";
    // 60 mm at top and bottom take 120 mm, about 4.7 inches, from the 11 inches of a Letter page.
    s.topMargin = s.bottomMargin = 60;
    auto narrow = pdfPrinter("narrow.pdf");
    const auto withMargins = gui::printTextPages(text, s, narrow.get());
    EXPECT_GT(withMargins.pages, onLetter.pages);
}

TEST_F(TextPrinterTest, SettingsChooseResolutionAndPaper) {
    auto printer = pdfPrinter("set.pdf");
    TextPrintSettings s;
    s.printQuality = "Low";
    s.paperSize = "Legal";
    ASSERT_TRUE(gui::printTextPages("x", s, printer.get()).printed);
    // Quality and paper are set on the printer passed in, so they can be read back from it after
    // printing.
    EXPECT_EQ(printer->resolution(), 300);
    EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::Legal);
}

TEST_F(TextPrinterTest, AFailingPrinterIsReported) {
    // Setting a name in a missing folder raises nothing yet; the failure comes when printing
    // starts.
    auto printer = pdfPrinter("no_such_folder/x.pdf");
    const auto r = gui::printTextPages("x", TextPrintSettings{}, printer.get());
    EXPECT_FALSE(r.printed);
    ASSERT_EQ(rec_.messages.size(), 1u);
    EXPECT_EQ(rec_.messages[0].title, "An Error Has Occurred");
}

TEST_F(TextPrinterTest, SettingsComeFromTheInstalledSource) {
    // Letter is the value in force while no source is installed.
    EXPECT_EQ(gui::currentTextPrintSettings().paperSize, "Letter");
    gui::setTextPrintSettingsSource([] {
        TextPrintSettings s;
        s.paperSize = "Legal";
        return s;
    });
    EXPECT_EQ(gui::currentTextPrintSettings().paperSize, "Legal");
    // The source is global; left in place it would give Legal paper to later tests.
    gui::setTextPrintSettingsSource(nullptr);
}

}  // namespace
}  // namespace kuv::test

#pragma once

#include "platform/variant/DateTime.h"

#include <QLineEdit>
#include <functional>
#include <optional>

class QCalendarWidget;
class QToolButton;

namespace pendrec::pendentes {

// A date editor that may hold no date at all: masked input "dd/mm/yyyy", empty by default.
// Read-only editors take the button-face colour, editable ones the window colour. Optional
// buttons inside the box clear the date and open a calendar (also Alt+Down or F4). A two-digit
// year is a year of this century (15/03/26 is 15/03/2026) and is written out in full when the
// box is left. Leaving an editable box with a date that does not exist (31/02/2026) or one with
// day, month or year missing (15/03/, 15/03/202) is refused with a message naming the field,
// its own for each, and the focus stays in the box.
class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    // The date typed or set; empty when the box is blank or holds no valid date.
    std::optional<DateTime> date() const;
    bool hasDate() const { return date().has_value(); }
    void setDate(DateTime date); // the time of day is dropped
    void clearDate();

    // "dd/mm/yyyy", or an empty text when there is no date.
    QString dateText() const;
    // Something typed that is no date: digits of an incomplete or impossible date.
    bool holdsInvalidDate() const;

    // What a text of the box holds.
    enum class Reading { Empty, Date, Incomplete, Impossible };
    static Reading read(const QString& text, QDate* date = nullptr);

    // Editable (window colour) or read-only (button-face colour).
    void setEditable(bool on);
    bool editable() const { return !isReadOnly(); }

    // Shows the buttons that clear the date and open the calendar.
    void setShowButtons(bool on);
    // Source of "today", where the calendar opens on an empty box (the server's date in the
    // report window).
    void setToday(std::function<DateTime()> today) { today_ = std::move(today); }
    // The field's name in the refusal message ("Data Base").
    void setCaption(const QString& caption) { caption_ = caption; }

    // Opens the calendar under the box, on the date typed (today when none).
    void showCalendar();
    // The open calendar, or null.
    QCalendarWidget* calendar() const { return calendar_; }

    QSize sizeHint() const override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void placeButtons();

    QToolButton* clearButton_ = nullptr;
    QToolButton* calendarButton_ = nullptr;

private:
    void refuseInvalidDate();

    std::function<DateTime()> today_;
    QString caption_;
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace pendrec::pendentes

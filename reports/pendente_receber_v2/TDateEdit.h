#pragma once

#include "platform/variant/DateTime.h"

#include <QLineEdit>
#include <functional>
#include <optional>

class QToolButton;

namespace pendrec::pendentes {

// A date editor that may hold no date at all: masked input "dd/mm/yyyy", empty by default.
// Read-only editors take the button-face colour, editable ones the window colour. Optional
// buttons inside the box clear the date and pick today's date.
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

    // Editable (window colour) or read-only (button-face colour).
    void setEditable(bool on);
    bool editable() const { return !isReadOnly(); }

    // Shows the buttons that clear the date and pick today's date.
    void setShowButtons(bool on);
    // Source of "today" for the today button (the server's date in the report window).
    void setToday(std::function<DateTime()> today) { today_ = std::move(today); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void placeButtons();

    QToolButton* clearButton_ = nullptr;
    QToolButton* todayButton_ = nullptr;

private:
    std::function<DateTime()> today_;
};

} // namespace pendrec::pendentes

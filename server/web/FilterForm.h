#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The report window's filter panel as a web form. Field names are the window's control names;
// a submitted form becomes the --set/--check/--uncheck arguments of a pendrec-host run, in the
// window's tab order, so that the window itself (in that child process) applies and validates
// every value with its own messages. Here only the shape of each value is checked: a known
// field, once, short, digits in a code field, a real date in a date field.
class FilterForm {
public:
    using Fields = QList<QPair<QString, QString>>;

    // A company the user may choose: its code and the text the window's list shows.
    using Companies = QList<QPair<QString, QString>>;

    static constexpr int kLongestValue = 64;

    // The companies of "Empresa" and "Empresa Local". Once given, the two fields are lists of
    // them and read() refuses any other code; "Empresa" may also stay empty (the current
    // company, as the window opens).
    void setCompanies(Companies companies);

    // Reads a submitted form whole. Returns false with `problem` set to the first message for
    // the user (in Portuguese) when a field is unknown, repeated, too long or of the wrong shape,
    // or a date is given while its box is unchecked; problems() then holds every message, each
    // with its field. Every value is kept as posted, so that the form comes back as it was sent.
    bool read(const Fields& fields, QString* problem);

    // The messages of the last read, in the form's order: (field, message); the field is empty
    // for a problem of the whole form (an unknown field).
    const QList<QPair<QString, QString>>& problems() const { return problems_; }
    // The message about one field; empty when it has none.
    QString problemOf(const QString& name) const;

    // The value of a field as submitted, or its initial value when the form was not sent yet.
    QString value(const QString& name) const;
    bool checked(const QString& name) const;
    // "pdf", "xlsx" or "json".
    QString format() const { return value(QStringLiteral("formato")); }

    // The pendrec-host arguments that set the window's controls to these values.
    QStringList hostArguments() const;
    // The same settings as the user reads them, (caption, value), the format first: what the
    // run page and its JSON show as the run's filters.
    QList<QPair<QString, QString>> summary() const;

    // The form's HTML (a <form> posting to /relatorios) with these values, and `csrf` in its
    // hidden field.
    QString html(const QString& csrf) const;

    FilterForm();

    // One control of the form as other programs see it (the API's list of controls): its
    // name, caption, kind ("date", "code", "check", "choice", "list"), whether it must be sent,
    // its initial value ("1"/"" for a check box), and for a choice its values and captions.
    // A list's values are the user's companies, which the caller fills in.
    struct Control {
        QString name;
        QString caption;
        QString kind;
        bool required = false;
        QString initial;
        QList<QPair<QString, QString>> choices;
    };
    static QList<Control> controls();

    // Control values as other programs send them (JSON: text, a whole number, true for a
    // checked box; false and null as not sent) into the fields a form would post, a check box
    // left out keeping its initial state. Each control is checked on its own (with `companies`
    // when given), so that every faulty one gets its message in `errors` (control, message).
    static Fields fromControls(const QJsonObject& controls,
                               const std::optional<Companies>& companies, Fields* errors);

private:
    // One setting of a window control: a value set, or a box checked or unchecked.
    struct Setting {
        QString name;
        QString value;
        bool check = false;
        bool on = false;
    };
    // Every control the run sets, in the window's tab order.
    QList<Setting> settings() const;
    static QString normalDate(const QString& text, bool* ok);

    bool knownCompany(const QString& code) const;
    void addProblem(const QString& field, const QString& message);

    std::optional<Companies> companies_;
    QStringList checkedBoxes_;
    QList<QPair<QString, QString>> values_;
    QList<QPair<QString, QString>> problems_;
};

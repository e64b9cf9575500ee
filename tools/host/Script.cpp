/*
 * Turns the text of a script into a list of commands checked before a single one runs: the first
 * bad line throws its number and reason, and the caller gets no Script. load() reads the bytes,
 * checks the encoding line by line and hands the text to parse(). That cuts each line into verb,
 * name and text, and the flags in the verb table decide which parts must be there and which must
 * be absent.
 */
#include "tools/host/Script.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace {

struct VerbInfo {
    const char* word;
    Script::Verb verb;
    bool name; // takes a control name
    bool text; // takes the rest of the line
};

// The flags drive the checks in parse(): a verb with neither takes no argument, one with only a
// name refuses anything after it. The words match in exact case, unlike the key names. "answer"
// carries its reply as the name.
const VerbInfo kVerbs[] = {
    {"set", Script::Verb::Set, true, true},          {"check", Script::Verb::Check, true, false},
    {"uncheck", Script::Verb::Uncheck, true, false}, {"click", Script::Verb::Click, true, false},
    {"type", Script::Verb::Type, true, true},        {"key", Script::Verb::Key, true, true},
    {"leave", Script::Verb::Leave, true, false},     {"expect", Script::Verb::Expect, true, true},
    {"answer", Script::Verb::Answer, true, false},   {"print", Script::Verb::Print, false, false},
};

struct KeyName {
    const char* name;
    int key;
};

// keyCode() returns 0 for an unknown name, so no entry may map to 0. The error text in parse()
// repeats these names; a new key belongs in both.
const KeyName kKeys[] = {
    {"Enter", Qt::Key_Return},  {"Escape", Qt::Key_Escape}, {"Tab", Qt::Key_Tab},
    {"F3", Qt::Key_F3},         {"Down", Qt::Key_Down},     {"Up", Qt::Key_Up},
    {"Home", Qt::Key_Home},     {"End", Qt::Key_End},       {"PageDown", Qt::Key_PageDown},
    {"PageUp", Qt::Key_PageUp},
};

// Splits off the first blank-separated word; `rest` keeps the remainder as written, without
// the single blank that separates it.
QString firstWord(const QString& text, QString& rest) {
    // A separate string, because parse() passes the same one as `text` and `rest`: changing `rest`
    // must not touch the word still to be returned.
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        rest.clear();
        return t;
    }
    // Only one blank goes, so further ones stay in the value: "X  a b" gives "X" and " a b".
    rest = t.mid(blank + 1);
    return t.left(blank);
}

} // namespace

Script::Error::Error(int line, const QString& message)
    : std::runtime_error(message.toStdString()), line_(line) {}

// Both conversions use UTF-8, so accented text comes back from what() unchanged.
QString Script::Error::message() const {
    return QString::fromStdString(what());
}

int Script::keyCode(const QString& name) {
    for (const KeyName& k : kKeys)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.key;
    return 0;
}

bool Script::prints() const {
    for (const Command& c : commands_)
        if (c.verb == Verb::Print)
            return true;
    return false;
}

Script Script::parse(const QString& text) {
    Script script;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const int number = i + 1;
        QString rest;
        const QString word = firstWord(trimmed, rest);
        const VerbInfo* info = nullptr;
        for (const VerbInfo& v : kVerbs)
            if (word == QLatin1String(v.word))
                info = &v;
        if (!info)
            throw Error(number, QStringLiteral("unknown command \"%1\"").arg(word));

        Command c;
        c.line = number;
        c.verb = info->verb;
        if (info->name) {
            c.name = firstWord(rest, rest);
            if (c.name.isEmpty())
                throw Error(number, QStringLiteral("%1 needs a control name").arg(word));
        } else if (!rest.isEmpty()) {
            throw Error(number, QStringLiteral("%1 takes no argument").arg(word));
        }
        if (info->text) {
            c.text = rest;
            // An expected text may be empty (an emptied label); the others need a value.
            if (c.text.isEmpty() && c.verb != Verb::Expect)
                throw Error(number, QStringLiteral("%1 %2 needs a value").arg(word, c.name));
        } else if (info->name && !rest.isEmpty()) {
            throw Error(number, QStringLiteral("%1 takes only a name").arg(word));
        }
        // The whole remainder must be one key name: "key X Down Down" looks up "Down Down", gets 0
        // and is refused.
        if (c.verb == Verb::Key && keyCode(c.text) == 0)
            throw Error(number, QStringLiteral("unknown key \"%1\" (known: Enter, Escape, Tab, F3, "
                                               "Down, Up, Home, End, PageDown, PageUp)")
                                    .arg(c.text));
        if (c.verb == Verb::Answer) {
            c.name = c.name.toLower();
            if (c.name != QLatin1String("yes") && c.name != QLatin1String("no") &&
                c.name != QLatin1String("ok"))
                throw Error(number, QStringLiteral("answer must be yes, no or ok"));
        }
        script.commands_.push_back(c);
    }
    return script;
}

Script Script::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(0, QStringLiteral("cannot read the script %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // A text in another encoding would be typed as replacement characters: refused instead, with
    // the first line that is not UTF-8.
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting at the newline byte cuts no character, since UTF-8 uses that byte for nothing
    // else. A new decoder per line keeps one line's state out of the next.
    for (int i = 0; i < lines.size(); ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(lines[i]);
        Q_UNUSED(decoded);
        if (utf8.hasError())
            throw Error(i + 1, QStringLiteral("the line is not UTF-8 text"));
    }
    return parse(QString::fromUtf8(bytes));
}

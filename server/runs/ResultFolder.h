#pragma once

#include <QString>
#include <stdexcept>

// The private folder of one server's results and run records. The server claims it with an
// exclusive lock on a file inside it, held for as long as the server runs, so that a second
// server pointed at the same folder cannot take away the first one's runs. Only the names the
// server itself writes are its own; anything else in the folder is left alone.
class ResultFolder {
public:
    // Another server holds the folder.
    class InUse : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr const char* kLockName = ".pendrec-server.lock";

    explicit ResultFolder(QString path) : path_(std::move(path)) {}
    ~ResultFolder();
    ResultFolder(const ResultFolder&) = delete;
    ResultFolder& operator=(const ResultFolder&) = delete;

    // Makes the folder (0700, the server's user's own) and locks it. Throws InUse when another
    // server holds it, std::runtime_error when it cannot be made private.
    void claim();

    const QString& path() const { return path_; }

    // True for a name the server writes: a run's record or result (ID.json, ID.pdf, ID.xlsx)
    // and what is written beside them on the way (ID.pdf.part-..., .ID.xlsx.XXXXXX,
    // ID.json.XXXXXX).
    static bool ownName(const QString& name);

private:
    QString path_;
    int lock_ = -1;
};

/*
 * Keeps the access keys in a hash table in memory and mirrors it to a JSON file. The constructor
 * checks the folder and file and loads the records; from then on lookups are answered from memory
 * alone, while add() and revoke() change the table and then have save() write all of it. Edits
 * made to the file while the server runs are therefore not seen, and the next save() replaces
 * them.
 */
#include "server/state/FileApiKeyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unset time becomes empty text, which fromIso() reads back as an invalid time. A key that was
// not revoked depends on this to come back as not revoked.
QString iso(const QDateTime& t) {
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime fromIso(const QJsonValue& v) {
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

} // namespace

FileApiKeyStore::FileApiKeyStore(QString path) : path_(std::move(path)) {
    // The folder is the server's alone, as the file is: made 0700 and checked.
    const QString folder = QFileInfo(path_).absolutePath();
    struct stat st {};
    // lstat() does not follow a symbolic link, so a link in place of the folder fails the
    // directory test. The owner is checked before the mode is changed.
    if (!QDir().mkpath(folder) || ::lstat(QFile::encodeName(folder).constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        ::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
        throw std::runtime_error("the key folder " + folder.toStdString() +
                                 " is not a private folder of this user");
    if (::lstat(QFile::encodeName(path_).constData(), &st) != 0)
        return; // no key made yet
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        throw std::runtime_error("the key file " + path_.toStdString() +
                                 " is not a file of this user");
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the key file " + path_.toStdString());
    const QJsonArray all = QJsonDocument::fromJson(f.readAll()).object().value("chaves").toArray();
    for (const QJsonValue& v : all) {
        const QJsonObject o = v.toObject();
        ApiKey k;
        k.id = o.value("id").toString();
        k.user = o.value("usuario").toString();
        k.name = o.value("nome").toString();
        k.created = fromIso(o.value("criada"));
        k.expires = fromIso(o.value("expira"));
        k.revoked = fromIso(o.value("revogada"));
        k.hash = o.value("hash").toString().toLatin1();
        // 64 is the length of a SHA-256 in hex. A record that fails this test is not loaded, and
        // since save() writes only what is in memory, it leaves the file at the next change.
        if (!k.id.isEmpty() && !k.user.isEmpty() && k.expires.isValid() && k.hash.size() == 64)
            keys_.insert(k.id, k);
    }
}

void FileApiKeyStore::add(const ApiKey& key) {
    keys_.insert(key.id, key);
    save();
}

std::optional<ApiKey> FileApiKeyStore::find(const QString& id) const {
    const auto it = keys_.constFind(id);
    if (it == keys_.constEnd())
        return std::nullopt;
    return *it;
}

QList<ApiKey> FileApiKeyStore::keysOf(const QString& user) const {
    QList<ApiKey> out;
    for (const ApiKey& k : keys_)
        if (k.user == user)
            out << k;
    // The hash table has no useful order, so the newest-first order is made here.
    std::sort(out.begin(), out.end(),
              [](const ApiKey& a, const ApiKey& b) { return a.created > b.created; });
    return out;
}

bool FileApiKeyStore::revoke(const QString& id, const QString& user, const QDateTime& when) {
    const auto it = keys_.find(id);
    // A missing key, another user's key and an already revoked one give the same answer, and a
    // first revocation keeps its time.
    if (it == keys_.end() || it->user != user || it->revoked.isValid())
        return false;
    it->revoked = when;
    save();
    return true;
}

void FileApiKeyStore::save() const {
    QJsonArray all;
    for (const ApiKey& k : keys_)
        all.append(QJsonObject{{"id", k.id},
                               {"usuario", k.user},
                               {"nome", k.name},
                               {"criada", iso(k.created)},
                               {"expira", iso(k.expires)},
                               {"revogada", iso(k.revoked)},
                               {"hash", QString::fromLatin1(k.hash)}});
    // The text goes to a temporary file that commit() renames over the real one, so a failure
    // before that leaves the old file whole.
    QSaveFile f(path_);
    // Owner-only from the start: the temporary file is made with these permissions.
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot write the key file " + path_.toStdString());
    f.write(QJsonDocument(QJsonObject{{"chaves", all}}).toJson(QJsonDocument::Compact));
    // commit() also fails after an earlier write error, which is why the result of write() is not
    // looked at.
    if (!f.commit())
        throw std::runtime_error("cannot write the key file " + path_.toStdString());
}

#pragma once

#include "server/runs/ReportRun.h"
#include "server/runs/ResultIndex.h"

#include <QByteArray>
#include <QString>
#include <QUrlQuery>
#include <list>
#include <memory>
#include <optional>
#include <utility>

// The report on screen: a finished data run (formato=json) drawn as a tree grid whose groups
// open into their groups or titles, loaded a page at a time by /tela.js from two JSON
// endpoints under /relatorios/ID:
//   /tela                            the page (groups closed, the report's totals at its foot)
//   /grupos[/PATH]?pagina=N          the groups inside a group, with their totals
//   /grupos[/PATH]/titulos?pagina=N[&ordem=COLUMN&sentido=asc|desc]   a page of its titles
// PATH is a group's position in the result ("3.0.12", see ResultIndex); it is only ever looked
// up in the index. The caller has already checked that the run is the session user's.
class ReportView {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    struct Asset {
        QByteArray contentType;
        QByteArray body;
    };

    // The part of a run's URL after /relatorios/ID that this view answers; a regular expression
    // fragment for the server's route.
    static QString routePattern();
    // /tela.js and /tela.css; nullopt for any other path.
    static std::optional<Asset> asset(const QString& path);

    Answer answer(const ReportRun& run, const QString& resultFile, const QString& rest,
                  const QUrlQuery& query, const QString& csrf);

private:
    std::shared_ptr<const ResultIndex> index(const ReportRun& run, const QString& resultFile);
    Answer page(const ReportRun& run, const ResultIndex& index, const QString& csrf) const;
    static Answer groups(const ResultIndex& index, const QString& path, int page);
    static Answer titles(const ResultIndex& index, const QString& path, int page,
                         const QString& column, bool descending);

    // The indexes of the runs viewed last, newest first: a viewer's every click needs one.
    static constexpr std::size_t kIndexesKept = 4;
    std::list<std::pair<QString, std::shared_ptr<const ResultIndex>>> indexes_;
};

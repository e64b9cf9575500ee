#pragma once

#include "lookup/pgStyle.h"
#include "platform/variant/Variant.h"

#include <QString>

namespace pendrec::lookup {

// What a caller hands the multi-select search dialog before each Open; reset to these
// defaults after every use.
struct TParametrosPesquisa {
    QString Sql;
    // Multi-select mode: the column returned from each ticked row, 0 being SEL.
    pendrec::Variant ResultField = 1;
    // 1-based, over the search list (without SEL and the status column).
    pendrec::Variant DefaultField = 2;
    pendrec::Variant DefaultOperator = 3;
    // Upper-case name of the status column (1 = active); empty: none.
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

} // namespace pendrec::lookup

#pragma once

namespace pendrec::lookup {

// Style of a search dialog: a plain pick list, or with the search panel shown.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

} // namespace pendrec::lookup

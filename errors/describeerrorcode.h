// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DESCRIBEERRORCODE_H
#define DESCRIBEERRORCODE_H

#include <QString>

// Takes the (trimmed) answer to the error query, "code,field,field,field". When the answer has
// exactly four comma-separated fields and the first is a decimal number from 0 to 65535, returns
// the answer followed by " (", the code's description and ")"; otherwise returns the answer
// unchanged. The other three fields are left as the instrument sent them. Keeps no state; may be
// called from any thread.
QString describeErrorCode(const QString &answer);

#endif // DESCRIBEERRORCODE_H

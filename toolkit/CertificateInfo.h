// The certificate information record: a summary of one certificate in a movable global memory
// block, written for the signer's certificate of a verified token and for the identity of a
// signature file. Little-endian:
//   0   20 bytes  SHA-1 thumbprint
//   20  u32       start of validity, seconds since 1970 (unsigned): the certificate's UTC date
//                 taken as a local time (shown again as local time it gives back the UTC
//                 wall-clock value); 0xFFFFFFFF when it does not fit
//   24  u32       end of validity, converted the same way
//   28  text      serial number: two upper-case hexadecimal digits per byte, least
//                 significant first, a space after every second byte but the last; zero-terminated
//   ... text      issuer, zero-terminated
//   ... text      subject, zero-terminated
#pragma once

#include "MarlinTk.h"

namespace marlintk {

// Writes the record of `certificate` into `*block`, resizing it (movable, zero-filled); the block
// keeps what was written when a step fails.
VekResult WriteCertificateInfo(IVekCertRead& certificate, HGLOBAL* block);

}  // namespace marlintk

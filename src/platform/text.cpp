/*
 * Turns numbers into the texts used in messages: integers to decimal, and errno values to either a
 * descriptive sentence or a short lower-case name. The two errno lookups are independent, one
 * asking the C library and the other scanning a fixed table, and both have a fallback for numbers
 * they cannot place. None of the functions keeps state of its own.
 */
#include "platform/text.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

std::string intText(std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits and
  // ec needs no check.
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  std::string text(digits, end);
  // Negative numbers are written with a tilde, so -5 becomes "~5". Swapping the sign in the
  // finished text avoids negating the value, which would overflow for the smallest 64-bit integer.
  if (value < 0) text[0] = '~';
  return text;
}

// The result is an owned string because strerror may reuse its buffer on a later call.
std::string errnoText(int errorNumber) {
  const char* text = std::strerror(errorNumber);
  return text != nullptr ? text : "Unknown error";
}

namespace {

// Alphabetical, searched from the top: on Linux EWOULDBLOCK == EAGAIN and
// EOPNOTSUPP == ENOTSUP, so the earlier names "again" and "notsup" win.
constexpr std::pair<int, std::string_view> errnoNameTable[] = {
    {EACCES, "acces"},         {EADDRINUSE, "addrinuse"},   {EADDRNOTAVAIL, "addrnotavail"},
    {EAFNOSUPPORT, "afnosupport"}, {EAGAIN, "again"},       {EALREADY, "already"},
    {EBADF, "badf"},           {EBADMSG, "badmsg"},         {EBUSY, "busy"},
    {ECANCELED, "canceled"},   {ECHILD, "child"},           {ECONNABORTED, "connaborted"},
    {ECONNREFUSED, "connrefused"}, {ECONNRESET, "connreset"}, {EDEADLK, "deadlk"},
    {EDESTADDRREQ, "destaddrreq"}, {EDOM, "dom"},           {EDQUOT, "dquot"},
    {EEXIST, "exist"},         {EFAULT, "fault"},           {EFBIG, "fbig"},
    {EHOSTUNREACH, "hostunreach"}, {EIDRM, "idrm"},         {EILSEQ, "ilseq"},
    {EINPROGRESS, "inprogress"}, {EINTR, "intr"},           {EINVAL, "inval"},
    {EIO, "io"},               {EISCONN, "isconn"},         {EISDIR, "isdir"},
    {ELOOP, "loop"},           {EMFILE, "mfile"},           {EMLINK, "mlink"},
    {EMSGSIZE, "msgsize"},     {EMULTIHOP, "multihop"},     {ENAMETOOLONG, "nametoolong"},
    {ENETDOWN, "netdown"},     {ENETRESET, "netreset"},     {ENETUNREACH, "netunreach"},
    {ENFILE, "nfile"},         {ENOBUFS, "nobufs"},         {ENODATA, "nodata"},
    {ENODEV, "nodev"},         {ENOENT, "noent"},           {ENOEXEC, "noexec"},
    {ENOLCK, "nolck"},         {ENOLINK, "nolink"},         {ENOMEM, "nomem"},
    {ENOMSG, "nomsg"},         {ENOPROTOOPT, "noprotoopt"}, {ENOSPC, "nospc"},
    {ENOSR, "nosr"},           {ENOSTR, "nostr"},           {ENOSYS, "nosys"},
    {ENOTCONN, "notconn"},     {ENOTDIR, "notdir"},         {ENOTEMPTY, "notempty"},
    {ENOTSOCK, "notsock"},     {ENOTSUP, "notsup"},         {ENOTTY, "notty"},
    {ENXIO, "nxio"},           {EOPNOTSUPP, "opnotsupp"},   {EOVERFLOW, "overflow"},
    {EPERM, "perm"},           {EPIPE, "pipe"},             {EPROTO, "proto"},
    {EPROTONOSUPPORT, "protonosupport"}, {EPROTOTYPE, "prototype"}, {ERANGE, "range"},
    {EROFS, "rofs"},           {ESPIPE, "spipe"},           {ESRCH, "srch"},
    {ESTALE, "stale"},         {ETIME, "time"},             {ETIMEDOUT, "timedout"},
    {E2BIG, "toobig"},         {ETXTBSY, "txtbsy"},         {EWOULDBLOCK, "wouldblock"},
    {EXDEV, "xdev"},
};
// Catches an entry lost or added by accident; a deliberate change to the table has to update this
// number too.
static_assert(std::size(errnoNameTable) == 79);

}  // namespace

std::string_view errnoName(int errorNumber) {
  // A linear scan in table order, so where two entries share a number the position in the table
  // decides the name.
  for (const auto& [number, name] : errnoNameTable) {
    if (number == errorNumber) return name;
  }
  // Zero ends up here as well, since errno constants are positive.
  return "<UNKNOWN>";
}

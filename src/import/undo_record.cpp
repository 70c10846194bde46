/*
 * Turns the difference between two versions of the books' files into a note on disk, and uses that
 * note to move the files from one version to the other. UndoableChange holds the bytes from before
 * a change, so it must exist before the change writes; Record then diffs them against the files
 * and packs the note. Going back, Examine unpacks the note and compares each named file with the
 * two stored fingerprints, which decides between undo, redo and refusal. UndoLastChange splices
 * the stored stretches into the bytes Examine read and commits the results together.
 */
#include "import/undo_record.h"

#include <cerrno>
#include <cstring>

#include "import/import_commit.h"
#include "ledger/durable_rewrite.h"
#include "ledger/little_endian.h"
#include "ledger/records.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "CSUNDO01";
constexpr std::size_t kMagicLength = sizeof kMagic - 1;
constexpr std::string_view kDamagedNote = "Damaged note of the last change";

// The multiplication wraps modulo 2^64, as unsigned arithmetic allows. The result is stored in the
// note, as its own check and in the fingerprints, so another constant here would make existing
// notes read as damaged.
std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The cast keeps all 64 bits, so a hash above the signed maximum comes back unchanged through
// Reader::U64.
void Put64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  const std::size_t at = out.size();
  out.resize(at + 8);
  PutLE64(out.data() + at, static_cast<std::int64_t>(value));
}

void PutBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  Put64(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads the note's fields in turn; any read past the end makes it fail.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  // Stays false after the first short read: later reads then give 0 or nothing without moving, so
  // a caller can read a run of fields and check once.
  bool ok = true;

  std::uint64_t U64() {
    if (!ok || bytes.size() - at < 8) {
      ok = false;
      return 0;
    }
    const auto value = static_cast<std::uint64_t>(GetLE64(bytes.data() + at));
    at += 8;
    return value;
  }
  std::vector<std::uint8_t> Bytes() {
    const std::uint64_t length = U64();
    // Compared with what is left rather than by adding to at, since a huge length would wrap the
    // sum. It also comes before the vector is allocated.
    if (!ok || bytes.size() - at < length) {
      ok = false;
      return {};
    }
    std::vector<std::uint8_t> out(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    return out;
  }
  std::string Text() {
    const std::vector<std::uint8_t> raw = Bytes();
    return std::string(raw.begin(), raw.end());
  }
};

fs::path NotePath(const fs::path& dataDir) { return dataDir / kUndoFileName; }

// `current` with the stretch at `at` of `from.size()` bytes replaced by `to`.
std::vector<std::uint8_t> Spliced(std::span<const std::uint8_t> current, std::uint64_t at,
                                  std::span<const std::uint8_t> from,
                                  std::span<const std::uint8_t> to) {
  // Only the length of from matters here; its bytes are not compared. The stretch must lie inside
  // current, which holds for UndoLastChange because Examine matched the file to a fingerprint
  // whose length UnpackUndoRecord checked the stretch against.
  std::vector<std::uint8_t> out(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), to.begin(), to.end());
  out.insert(out.end(), current.begin() + static_cast<std::ptrdiff_t>(at + from.size()),
             current.end());
  return out;
}

}  // namespace

Fingerprint FingerprintOf(std::span<const std::uint8_t> bytes) {
  return {bytes.size(), Fnv1a(bytes)};
}

// Example with 18-byte records, before A B C and after A C: the common head is A, plus any first
// bytes B shares with C, rounded down to 18; the common tail is C. So at is 18, the before stretch
// is B and the after stretch is empty. recordLength must not be 0, as both ends are rounded by it.
UndoFileChange DiffFile(std::string name, std::uint32_t recordLength,
                        std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t head = 0;
  while (head < shorter && before[head] == after[head]) ++head;
  head -= head % recordLength;
  std::size_t tail = 0;
  // Bounded by what the head left over, so the two cannot overlap: going from A A to A, the head
  // takes the one record, the tail gets nothing, and the before stretch is the second A.
  while (tail < shorter - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  tail -= tail % recordLength;
  UndoFileChange change;
  change.name = std::move(name);
  change.recordLength = recordLength;
  change.at = head;
  change.before.assign(before.begin() + static_cast<std::ptrdiff_t>(head),
                       before.end() - static_cast<std::ptrdiff_t>(tail));
  change.after.assign(after.begin() + static_cast<std::ptrdiff_t>(head),
                      after.end() - static_cast<std::ptrdiff_t>(tail));
  change.beforePrint = FingerprintOf(before);
  change.afterPrint = FingerprintOf(after);
  return change;
}

std::vector<std::uint8_t> PackUndoRecord(const UndoRecord& record) {
  std::vector<std::uint8_t> out(kMagic, kMagic + kMagicLength);
  PutBytes(out, std::span(reinterpret_cast<const std::uint8_t*>(record.what.data()),
                          record.what.size()));
  Put64(out, record.files.size());
  for (const UndoFileChange& f : record.files) {
    PutBytes(out, std::span(reinterpret_cast<const std::uint8_t*>(f.name.data()), f.name.size()));
    Put64(out, f.recordLength);
    Put64(out, f.at);
    PutBytes(out, f.before);
    PutBytes(out, f.after);
    Put64(out, f.beforePrint.length);
    Put64(out, f.beforePrint.hash);
    Put64(out, f.afterPrint.length);
    Put64(out, f.afterPrint.hash);
  }
  Put64(out, Fnv1a(out));
  return out;
}

std::optional<UndoRecord> UnpackUndoRecord(std::span<const std::uint8_t> bytes) {
  // The minimum size keeps the subtraction of the hash's 8 bytes below from reaching into the
  // magic.
  if (bytes.size() < kMagicLength + 8 || std::memcmp(bytes.data(), kMagic, kMagicLength) != 0)
    return std::nullopt;
  const std::span<const std::uint8_t> body = bytes.first(bytes.size() - 8);
  if (static_cast<std::uint64_t>(GetLE64(bytes.data() + body.size())) != Fnv1a(body))
    return std::nullopt;
  Reader r{body, kMagicLength};
  UndoRecord record;
  record.what = r.Text();
  const std::uint64_t count = r.U64();
  for (std::uint64_t i = 0; r.ok && i < count; ++i) {
    UndoFileChange f;
    f.name = r.Text();
    const std::uint64_t recordLength = r.U64();
    f.at = r.U64();
    f.before = r.Bytes();
    f.after = r.Bytes();
    // Braced initialisers are evaluated left to right, so the length is read before the hash, as
    // PackUndoRecord wrote them.
    f.beforePrint = {r.U64(), r.U64()};
    f.afterPrint = {r.U64(), r.U64()};
    // The name will be joined to the data directory, so it has to be a plain one. The record
    // length is checked as 64 bits, before the cast below could cut a large value down to an
    // acceptable one.
    if (!r.ok || !IsPlainFileName(f.name) || recordLength == 0 || recordLength > 4096)
      return std::nullopt;
    f.recordLength = static_cast<std::uint32_t>(recordLength);
    // The stretches must lie inside the files they were taken from.
    if (f.at > f.beforePrint.length || f.before.size() > f.beforePrint.length - f.at ||
        f.at > f.afterPrint.length || f.after.size() > f.afterPrint.length - f.at)
      return std::nullopt;
    record.files.push_back(std::move(f));
  }
  if (!r.ok || r.at != body.size()) return std::nullopt;
  return record;
}

UndoableChange::UndoableChange(FileOps& files, fs::path dataDir, std::vector<File> names)
    : files_(files), dataDir_(std::move(dataDir)), names_(std::move(names)) {
  for (const File& f : names_) before_.push_back(ReadFileBytes(files_, dataDir_ / f.name));
}

UndoableChange UndoableChange::OfYear(FileOps& files, const fs::path& dataDir, int year) {
  return UndoableChange(files, dataDir,
                        {{CategoryFileName(year), kCategoryRecordLength},
                         {LedgerFileName(year), kLedgerRecordLength}});
}

bool UndoableChange::Record(std::string_view what) {
  UndoRecord record;
  record.what = std::string(what);
  bool changed = false;
  // Reading the files back is inside the try too: a StoreError there also leaves the change
  // without a note.
  try {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const std::vector<std::uint8_t> after = ReadFileBytes(files_, dataDir_ / names_[i].name);
      if (after != before_[i]) changed = true;
      // Unchanged files are recorded as well; their two fingerprints are equal, so Examine counts
      // them as being in both states.
      record.files.push_back(DiffFile(names_[i].name, names_[i].recordLength, before_[i], after));
    }
    if (!changed) return false;
    ReplaceFileAtomically(files_, NotePath(dataDir_), PackUndoRecord(record), kUndoWorkFile);
    return true;
  } catch (const StoreError& e) {
    // The change stands without a way back; an older note must not offer
    // one (it would refuse anyway, its files having changed since).
    files_.Unlink(NotePath(dataDir_));
    // Named by the note, not by the work file it is written through.
    throw StoreError(NotePath(dataDir_), std::string(e.what()) + "; done, but it cannot be undone",
                     StoreFailure::NotDurable);
  }
}

namespace {

// What the note offers, with the note itself and the current bytes of each
// file it names (in its order); no record when there is no note.
struct UndoState {
  UndoOffer offer;
  std::optional<UndoRecord> record;
  std::vector<std::vector<std::uint8_t>> now;
};

UndoState Examine(FileOps& files, const fs::path& dataDir) {
  UndoState state;
  UndoOffer& offer = state.offer;
  FileInfo info;
  // Errors come back as negative errno values. A missing note is the ordinary empty case and
  // leaves the offer at kNothing.
  if (const int err = files.LStat(NotePath(dataDir), info); err == -ENOENT)
    return state;
  else if (err < 0)
    throw SystemFailure(files, NotePath(dataDir), -err);
  state.record = UnpackUndoRecord(ReadExistingFileBytes(files, NotePath(dataDir)));
  if (!state.record)
    throw StoreError(NotePath(dataDir), std::string(kDamagedNote), StoreFailure::Damaged);
  offer.what = state.record->what;
  bool allAfter = true, allBefore = true;
  for (const UndoFileChange& f : state.record->files) {
    state.now.push_back(ReadFileBytes(files, dataDir / f.name));
    const Fingerprint now = FingerprintOf(state.now.back());
    const bool after = now == f.afterPrint, before = now == f.beforePrint;
    allAfter = allAfter && after;
    allBefore = allBefore && before;
    if (!after && !before && offer.changed.empty()) offer.changed = f.name;
  }
  // When both hold, undo wins. kChanged needs a file that failed one of the tests, so the list is
  // not empty when front() is taken below.
  offer.kind = allAfter    ? UndoOffer::Kind::kUndo
               : allBefore ? UndoOffer::Kind::kRedo
                           : UndoOffer::Kind::kChanged;
  // Files some as before and some as after (no write of this program
  // leaves them so): changed outside as well.
  if (offer.kind == UndoOffer::Kind::kChanged && offer.changed.empty())
    offer.changed = state.record->files.front().name;
  return state;
}

}  // namespace

UndoOffer LookAtUndo(FileOps& files, const fs::path& dataDir) {
  return Examine(files, dataDir).offer;
}

std::string RefusalText(const UndoOffer& offer) {
  if (offer.kind == UndoOffer::Kind::kNothing) return "Nothing to undo";
  return offer.changed + " was changed since the " + offer.what + ": not undone";
}

UndoOffer UndoLastChange(FileOps& files, const fs::path& dataDir) {
  const UndoState state = Examine(files, dataDir);
  const UndoOffer& offer = state.offer;
  if (offer.kind != UndoOffer::Kind::kUndo && offer.kind != UndoOffer::Kind::kRedo)
    throw UndoRefused(RefusalText(offer));
  const bool undo = offer.kind == UndoOffer::Kind::kUndo;
  std::vector<ImportFileVersion> versions;
  for (std::size_t i = 0; i < state.record->files.size(); ++i) {
    const UndoFileChange& f = state.record->files[i];
    const std::vector<std::uint8_t>& now = state.now[i];
    const Fingerprint wanted = undo ? f.beforePrint : f.afterPrint;
    // A file the change left as it was needs no write.
    if (FingerprintOf(now) == wanted) continue;
    // The offset serves both directions, since the two versions are equal up to it. With B deleted
    // from A B C, undo puts B back into A C at 18, and redo takes it out again.
    std::vector<std::uint8_t> content =
        undo ? Spliced(now, f.at, f.after, f.before) : Spliced(now, f.at, f.before, f.after);
    // Runs for each file to be written before CommitImport is called, so a stretch that does not
    // lead to the stored fingerprint stops the undo with nothing written.
    if (FingerprintOf(content) != wanted)
      throw StoreError(NotePath(dataDir), std::string(kDamagedNote), StoreFailure::Damaged);
    versions.push_back({f.name, std::move(content), f.recordLength});
  }
  try {
    CommitImport(files, dataDir, versions);
  } catch (const ImportWriteError& e) {
    const std::string cause = e.StoreError::what();
    const std::string made = undo ? "undo" : "redo";
    if (!e.completesLater())
      throw StoreError(e.path(), cause + "; nothing was " + made + "ne", StoreFailure::Refused);
    // The note is written: the files are finished now if the failure has
    // passed, else at the next start. The failure is told either way.
    bool finished = false;
    // A second failure is dropped because the throw below reports the first cause in either case;
    // it only changes the wording.
    try {
      CompletePendingImport(files, dataDir);
      finished = true;
    } catch (const StoreError&) {
    }
    throw StoreError(e.path(),
                     cause + (finished ? "; the " + made + " was completed all the same"
                                       : "; the " + made + " is completed at the next start"),
                     StoreFailure::NotDurable);
  }
  // A copy, since offer refers into the local state. Its kind is the one found before the write,
  // so kUndo means that the undo was made.
  return offer;
}

}  // namespace coinspring

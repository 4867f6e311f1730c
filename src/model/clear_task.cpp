#include "model/clear_task.h"

#include "cleanup/clear_resources.h"
#include "cleanup/empty_folder_removal.h"
#include "platform/posix_error.h"
#include "platform/saturating_add.h"
#include "size_text/cache_size_text.h"

#include <algorithm>
#include <iterator>

namespace vantora {

std::string clearResultText(const CleanupProgress& record, bool hadProblems) {
    const auto files = [](std::int64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); };
    const std::string removed = "Removed " + CacheSizeText::description(record.removedBytes);
    // Files in use fit the panel's two lines: a line of their own below the short text, a clause
    // after the figures.
    const std::string inUse = record.inUseFiles == 0 ? "" : files(record.inUseFiles) + " in use kept";
    if (hadProblems) return removed + "; some files could not be cleared" + (inUse.empty() ? "" : "\n" + inUse);
    return removed + " \u00b7 " + files(record.removedFiles) + "\nVerified " +
           CacheSizeText::description(record.remainingBytes.value_or(0)) + " remaining" +
           (inUse.empty() ? "" : " \u00b7 " + inUse);
}

ClearTask::ClearTask(ClearTaskLinks links, std::vector<CacheItem> items, CleanupProgress start, TimePoint startTime)
    : links_(std::move(links)), items_(std::move(items)), record_(std::move(start)), startTime_(startTime),
      throttle_(links_.clock), remaining_(items_.size()) {}

void ClearTask::run() {
    if (!measure() || !clear() || !verify()) return;
    finish();
}

void ClearTask::reached(CleanupPhase phase) const {
    if (links_.reached) links_.reached(phase);
}

// The current path is built only for a report that goes out: it may be thousands of levels deep.
void ClearTask::publishIfDue(const std::function<std::string()>& currentPath) {
    if (!throttle_.admit()) return;
    record_.currentPath = currentPath();
    record_.elapsedSeconds = wholeSecondsBetween(startTime_, links_.clock.now());
    links_.publish(record_, remaining_.takeChanges());
}

void ClearTask::publishNow() {
    throttle_.noteSent();
    record_.elapsedSeconds = wholeSecondsBetween(startTime_, links_.clock.now());
    links_.publish(record_, remaining_.takeChanges());
}

CleanupPlan ClearTask::plan(const CacheItem& item) {
    return makeCleanupPlan(
        item.path, item.identity,
        [this](std::uint64_t bytes, const std::function<std::string()>& path) {
            ++record_.checkedFiles;
            record_.checkedBytes = saturatingAdd(record_.checkedBytes, bytes);
            publishIfDue(path);
        },
        item.files);
}

bool ClearTask::measure() {
    reached(CleanupPhase::measuring);
    for (std::size_t index = 0; index < items_.size(); ++index) {
        if (isAbandoned()) return false;
        const CacheItem& item = items_[index];
        record_.targetName = item.name;
        record_.currentPath = item.path;
        publishNow();
        CleanupPlan itemPlan = plan(item);
        for (const std::string& line : itemPlan.errors) addProblem(line);
        // An item that could not be fully planned keeps at least its last known size.
        remaining_.set(index, itemPlan.errors.empty() ? itemPlan.bytes : std::max(item.size, itemPlan.bytes));
        plans_.push_back(std::move(itemPlan));
    }
    record_.totalBytes = remaining_.total();
    record_.remainingBytes = record_.totalBytes;
    record_.totalFiles = 0;
    for (const auto& itemPlan : plans_) record_.totalFiles += static_cast<std::int64_t>(itemPlan.files.size());
    record_.phase = CleanupPhase::clearing;
    record_.checkedFiles = 0;
    record_.checkedBytes = 0;
    publishNow();
    throttle_.restart(); // the first progress of the clearing phase goes out at once
    reached(CleanupPhase::clearing);
    return true;
}

bool ClearTask::clear() {
    // Looked up once, just before the first removal: a look per item would cost a clear of
    // thousands of small folders a pass over every process each.
    const OpenFiles inUse = findOpenFiles(links_.procRoot);
    for (std::size_t index = 0; index < plans_.size(); ++index) {
        const CleanupPlan& itemPlan = plans_[index];
        record_.phase = CleanupPhase::clearing;
        record_.targetName = items_[index].name;
        if (!itemPlan.directoryHandle) continue;
        ParallelFileRemoval removal(itemPlan, clearThreads(), inUse);
        std::vector<RemovalFailure> failures = removeFiles(index, itemPlan, removal);
        if (isAbandoned()) return false;
        record_.phase = CleanupPhase::finishing;
        reached(CleanupPhase::finishing);
        std::ranges::move(removeFolders(itemPlan, removal.callerTrail()), std::back_inserter(failures));
        // A folder that could not be reached for its files cannot be for its folders either.
        sortAndDropRepeats(failures);
        for (const RemovalFailure& failure : failures) addProblem(problemLineOf(itemPlan, failure));
        publishNow();
    }
    return !isAbandoned();
}

std::vector<RemovalFailure> ClearTask::removeFiles(std::size_t item, const CleanupPlan& itemPlan,
                                                   ParallelFileRemoval& removal) {
    const std::uint64_t bytesBefore = record_.removedBytes;
    const std::int64_t filesBefore = record_.removedFiles;
    const std::uint64_t planned = remaining_.at(item);
    const auto tally = [&] {
        record_.removedBytes = saturatingAdd(bytesBefore, removal.removedBytes());
        record_.removedFiles = filesBefore + removal.removedFiles();
        remaining_.set(item, planned - std::min(planned, removal.removedBytes()));
        record_.remainingBytes = remaining_.total();
    };
    removal.run(
        [&](const PlannedFile& file) {
            tally();
            publishIfDue([&] { return itemPlan.pathOf(file); });
        },
        links_.abandoned);
    tally();
    // They stay in the remaining figure, which counts every planned byte not removed.
    for (const std::size_t file : removal.filesInUse()) filesInUse_.push_back(itemPlan.pathOf(itemPlan.files[file]));
    record_.inUseFiles = static_cast<std::int64_t>(filesInUse_.size());
    return removal.failures();
}

std::vector<RemovalFailure> ClearTask::removeFolders(const CleanupPlan& itemPlan, FolderTrail& trail) {
    return removeEmptyFolders(
        trail, itemPlan, [&](std::size_t folder) { publishIfDue([&] { return itemPlan.pathOfFolder(folder); }); },
        links_.abandoned);
}

void ClearTask::addProblem(std::string line) {
    // A folder met by measuring, by removal and by verifying is told once.
    if (toldProblems_.insert(line).second) problems_.push_back(std::move(line));
}

bool ClearTask::verify() {
    record_.phase = CleanupPhase::verifying;
    record_.remainingBytes.reset();
    record_.checkedFiles = 0;
    record_.checkedBytes = 0;
    publishNow();
    reached(CleanupPhase::verifying);
    for (std::size_t index = 0; index < plans_.size(); ++index) {
        if (isAbandoned()) return false;
        // An item whose root was refused was not touched; its problem is already listed.
        if (!plans_[index].directoryHandle) continue;
        const CacheItem& item = items_[index];
        record_.targetName = item.name;
        record_.currentPath = item.path;
        // Pinned afresh: a folder moved or replaced during the clear is not measured at its new
        // place, and keeps the figure the clear left it with.
        const CleanupPlan fresh = plan(item);
        for (const std::string& line : fresh.errors) addProblem(line);
        if (fresh.errors.empty()) remaining_.set(index, fresh.bytes);
    }
    return true;
}

void ClearTask::finish() {
    record_.remainingBytes = remaining_.total();
    record_.phase = CleanupPhase::idle;
    publishNow();
    reached(CleanupPhase::idle);
    links_.finish(record_, std::move(problems_), std::move(filesInUse_));
}

} // namespace vantora

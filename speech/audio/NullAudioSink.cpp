/*
 * Drops the sound and keeps each utterance's record in one list behind one mutex, shared by all
 * instances and the static methods, so a new sink still shows earlier records until ClearRecords.
 */
#include "speech/audio/NullAudioSink.h"

#include <mutex>

namespace Tesk
{

namespace
{

struct Records
{
    std::mutex mutex;
    std::vector<UtteranceRecord> records;
};

Records& TheRecords()
{
    static Records* records = new Records; // never destroyed: the speech thread may outlive statics
    return *records;
}

} // namespace

void NullAudioSink::Play(const UtteranceRecord& record, std::vector<std::int16_t>, int)
{
    Records& all = TheRecords();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.records.push_back(record);
}

std::vector<UtteranceRecord> NullAudioSink::GetRecords()
{
    Records& all = TheRecords();
    std::lock_guard<std::mutex> lock(all.mutex);
    // Copied before the lock is released, so later Play calls cannot change it.
    return all.records;
}

void NullAudioSink::ClearRecords()
{
    Records& all = TheRecords();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.records.clear();
}

} // namespace Tesk

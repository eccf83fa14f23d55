#include "server/StateStore.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/Exception.h>

#include <filesystem>

using namespace Poco::Data::Keywords;

namespace Tesk::Server
{

StateStore::StateStore() = default;

StateStore::~StateStore() = default;

std::string StateStore::Open(const std::string& stateFolder)
{
    try
    {
        std::filesystem::create_directories(stateFolder);
        Poco::Data::SQLite::Connector::registerConnector();
        const std::string file = (std::filesystem::path(stateFolder) / "velnora-state.sqlite").string();
        auto made = std::make_unique<Poco::Data::Session>("SQLite", file);
        *made << "CREATE TABLE IF NOT EXISTS users (email TEXT NOT NULL, device TEXT NOT NULL, name TEXT, "
                 "gender TEXT, country TEXT, agegroup TEXT, optin TEXT, PRIMARY KEY (email, device))",
            now;
        *made << "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY, email TEXT, device TEXT, "
                 "original TEXT, correct TEXT)",
            now;
        std::lock_guard<std::mutex> lock(mutex);
        session = std::move(made);
    }
    catch (const std::exception& exception)
    {
        return std::string("cannot open the state store: ") + exception.what();
    }
    return {};
}

bool StateStore::StoreDetails(const std::string& email, const std::string& device,
                              const PersonalDetails& details)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (session == nullptr)
        return false;
    try
    {
        std::string e = email, d = device, n = details.name, g = details.gender, c = details.country,
                    a = details.ageGroup, o = details.optIn;
        *session << "INSERT OR REPLACE INTO users (email, device, name, gender, country, agegroup, optin) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
            use(e), use(d), use(n), use(g), use(c), use(a), use(o), now;
    }
    catch (const Poco::Exception&)
    {
        return false;
    }
    return true;
}

bool StateStore::ReadDetails(const std::string& email, const std::string& device, PersonalDetails& details)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (session == nullptr)
        return false;
    try
    {
        std::string e = email, d = device;
        std::vector<std::string> n, g, c, a, o;
        *session << "SELECT name, gender, country, agegroup, optin FROM users WHERE email = ? AND device = ?",
            into(n), into(g), into(c), into(a), into(o), use(e), use(d), now;
        if (n.empty())
            return false;
        details = {n[0], g[0], c[0], a[0], o[0]};
    }
    catch (const Poco::Exception&)
    {
        return false;
    }
    return true;
}

bool StateStore::AddReport(const std::string& email, const std::string& device, const std::string& original,
                           const std::string& correct)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (session == nullptr)
        return false;
    try
    {
        std::string e = email, d = device, o = original, c = correct;
        *session << "INSERT INTO reports (email, device, original, correct) VALUES (?, ?, ?, ?)", use(e),
            use(d), use(o), use(c), now;
    }
    catch (const Poco::Exception&)
    {
        return false;
    }
    return true;
}

int StateStore::CountReports()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (session == nullptr)
        return -1;
    int count = 0;
    *session << "SELECT COUNT(*) FROM reports", into(count), now;
    return count;
}

} // namespace Tesk::Server

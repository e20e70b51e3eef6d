/*
 * Collects parameters, runs them against the connection's prepared form of the statement and
 * converts cells of the text-format result on demand. Add and Bytes append to two parallel lists,
 * so the order of calls decides which value is $1, $2 and so on. Run must come before cells are
 * read, and the caller checks Rows first.
 */
#include "server/lib/PgQuery.h"

#include <cstdlib>
#include <libpq-fe.h>

#include "server/lib/PgConnection.h"

namespace gamesvr {

PgQuery::~PgQuery() {
    PQclear(result_);
}

PgQuery& PgQuery::Add(std::int64_t value) {
    return Add(std::to_string(value));
}

PgQuery& PgQuery::Add(const std::string& text) {
    values_.push_back(text);
    binary_.push_back(0);
    return *this;
}

PgQuery& PgQuery::Bytes(const std::string& bytes) {
    values_.push_back(bytes);
    binary_.push_back(1);
    return *this;
}

bool PgQuery::Run() {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const std::string& v : values_) {
        // These point into values_, which must stay unchanged until libpq has run the statement;
        // libpq uses the lengths for binary values only.
        values.push_back(v.data());
        lengths.push_back(static_cast<int>(v.size()));
    }
    PQclear(result_);
    result_ = nullptr;
    const char* name = conn_->Prepared(sql_, prepareError_);
    if (name == nullptr) return false;
    result_ = PQexecPrepared(conn_->raw(), name, static_cast<int>(values.size()), values.data(),
                             lengths.data(), binary_.data(), 0);
    ExecStatusType status = PQresultStatus(result_);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::int64_t PgQuery::Changed() const {
    // A command without a row count gives an empty string, which converts to 0.
    return result_ ? std::strtoll(PQcmdTuples(result_), nullptr, 10) : 0;
}

int PgQuery::Rows() const {
    return result_ ? PQntuples(result_) : 0;
}

std::int64_t PgQuery::Int(int row, int column) const {
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

std::string PgQuery::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

std::string PgQuery::ByteaColumn(int row, int column) const {
    // The result is in text format, so bytea arrives escaped; the explicit size keeps zero bytes
    // in the copy.
    std::size_t size = 0;
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &size);
    if (bytes == nullptr) return {};
    std::string out(reinterpret_cast<char*>(bytes), size);
    PQfreemem(bytes);
    return out;
}

std::string PgQuery::Error() const {
    // A failed prepare leaves no result, only its saved message.
    if (result_) return PQresultErrorMessage(result_);
    return prepareError_.empty() ? PQerrorMessage(conn_->raw()) : prepareError_;
}

} // namespace gamesvr

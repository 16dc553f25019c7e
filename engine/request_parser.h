#pragma once
// How the engine reads a request: Beast's parser with the engine's limits,
// the headers first, then the body with the limit its Content-Type allows.
// Used by every connection and by the request fuzzer; no state of its own.

#include "engine/site_config.h"

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <optional>

namespace engine {

using request_parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A fresh parser for the next request: headers up to 16 KiB, the body not
// yet limited (the limit depends on the Content-Type, not read yet).
void prepare_parser(std::optional<request_parser>& parser);

// Once the headers are in: limits the body to what its Content-Type allows
// (an upload up to max_upload_size and its multipart framing, any other
// body to the larger of that size and 64 KiB). False when the declared
// Content-Length is past the limit already (413).
bool limit_body(request_parser& parser, const site_settings& site);

} // namespace engine

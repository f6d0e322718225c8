/*
 * Walks gRPC's channelz page by page, first over the servers and then over each server's sockets,
 * and gathers every named socket's stream counts under its peer's name. Each answer goes through
 * Parse into a Struct, and ForEach hands its list items to a lambda while finding the id after
 * which the next page starts. A page that yields no items ends its loop, so a missing answer gives
 * fewer entries, or none, rather than an error.
 */
#include "server/transport/stream_counts.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>
#include <grpc/grpc.h>
#include <grpc/support/alloc.h>

namespace velorin::server {

namespace {

using google::protobuf::Struct;
using google::protobuf::Value;

// channelz answers in JSON, in strings gRPC allocates.
Struct Parse(char* json) {
    Struct parsed;
    // A null answer gives an empty Struct, which has no list and no "end", so the page loops stop
    // on it. Otherwise the string is freed here and the caller must not touch it again.
    if (json != nullptr) {
        google::protobuf::util::JsonParseOptions options;
        options.ignore_unknown_fields = true;
        (void)google::protobuf::util::JsonStringToMessage(json, &parsed, options);
        gpr_free(json);
    }
    return parsed;
}

const Value* Field(const Struct& object, const std::string& name) {
    const auto found = object.fields().find(name);
    return found == object.fields().end() ? nullptr : &found->second;
}

// channelz writes its 64-bit numbers as strings.
std::int64_t Number(const Struct& object, const std::string& name) {
    const Value* value = Field(object, name);
    if (value == nullptr) {
        return 0;
    }
    // The text "42" gives 42; text that starts with no number gives 0, as a missing field does.
    if (value->has_string_value()) {
        return std::strtoll(value->string_value().c_str(), nullptr, 10);
    }
    return static_cast<std::int64_t>(value->number_value());
}

const Struct* Object(const Struct& object, const std::string& name) {
    const Value* value = Field(object, name);
    return value != nullptr && value->has_struct_value() ? &value->struct_value() : nullptr;
}

// A page without the field counts as not the last, so the loops need their second test, on the
// ids.
bool End(const Struct& page) {
    const Value* end = Field(page, "end");
    return end != nullptr && end->bool_value();
}

// Calls each(item) for the objects of the list name in page; the largest id
// seen under key (or under ref.key) so that the next page starts after it.
template <typename Each>
std::int64_t ForEach(const Struct& page, const std::string& name, const std::string& key,
                     Each&& each) {
    // Stays -1 when the list holds no object, which tells the caller to stop.
    std::int64_t last = -1;
    const Value* list = Field(page, name);
    if (list == nullptr || !list->has_list_value()) {
        return last;
    }
    for (const Value& item : list->list_value().values()) {
        if (!item.has_struct_value()) {
            continue;
        }
        const Struct& object = item.struct_value();
        const Struct* ref = Object(object, "ref");
        // A server keeps its id one level down, as in {"ref": {"serverId": "3"}}; a socket
        // reference holds it directly.
        const std::int64_t id = Number(ref != nullptr ? *ref : object, key);
        // Noted before each runs, so an item that each skips still moves the paging on.
        last = std::max(last, id);
        each(object, id);
    }
    return last;
}

}  // namespace

std::map<std::string, StreamCounts, std::less<>> ReadStreamCounts() {
    std::map<std::string, StreamCounts, std::less<>> counts;
    std::int64_t next_server = 0;
    for (;;) {
        const Struct servers = Parse(grpc_channelz_get_servers(next_server));
        const std::int64_t last_server =
            ForEach(servers, "server", "serverId", [&](const Struct&, std::int64_t server) {
                std::int64_t next_socket = 0;
                for (;;) {
                    // The last argument, 0, leaves the page's size to gRPC.
                    const Struct sockets =
                        Parse(grpc_channelz_get_server_sockets(server, next_socket, 0));
                    const std::int64_t last_socket = ForEach(
                        sockets, "socketRef", "socketId", [&](const Struct& ref, std::int64_t id) {
                            // "chttp2 <peer>": the transport, then the peer.
                            const Value* name = Field(ref, "name");
                            if (name == nullptr) {
                                return;
                            }
                            const std::string_view text = name->string_value();
                            const auto space = text.find(' ');
                            const std::string peer(
                                space == std::string_view::npos ? text : text.substr(space + 1));
                            const Struct socket = Parse(grpc_channelz_get_socket(id));
                            const Struct* body = Object(socket, "socket");
                            const Struct* data = body != nullptr ? Object(*body, "data") : nullptr;
                            // A socket for which no data came back still gets its entry, with zero
                            // counts.
                            if (data != nullptr) {
                                counts[peer] = {Number(*data, "streamsStarted"),
                                                Number(*data, "streamsFailed")};
                            } else {
                                counts[peer] = {};
                            }
                        });
                    if (End(sockets) || last_socket < 0) {
                        break;
                    }
                    // With ids 4, 7 and 9 on this page, the next one starts at 10.
                    next_socket = last_socket + 1;
                }
            });
        if (End(servers) || last_server < 0) {
            break;
        }
        next_server = last_server + 1;
    }
    return counts;
}

}  // namespace velorin::server

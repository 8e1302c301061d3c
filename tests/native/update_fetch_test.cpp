// The updater's fetch against servers in this process on 127.0.0.1: sizes,
// deadlines and redirects. Client and servers share the test's main loop.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/update_fetch.hpp"
#include "updater/transport.hpp"

namespace korvane::shell::gtk {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t mebibyte = std::size_t{1} << 20;
/// Where a server that streams for ever stops on its own if no client stops it.
constexpr std::size_t endless_bound = 128 * mebibyte;

/// An HTTP server on 127.0.0.1 with a port of its own, answering by path and
/// counting the requests it received.
class loopback_server {
public:
  using handler = std::function<void(SoupServerMessage*)>;

  // Port 0 lets the system choose a free port, so several servers can run side by side in one
  // test. The handler is registered without a path and so receives every request. If listening
  // fails, the test is marked as failed and `port_` stays 0.
  loopback_server() : server_(adopt(soup_server_new(nullptr, nullptr))) {
    soup_server_add_handler(server_.get(), nullptr, on_request, this, nullptr);
    GError* error = nullptr;
    if (soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error) == FALSE) {
      ADD_FAILURE() << (error != nullptr ? error->message : "cannot listen on 127.0.0.1");
      g_clear_error(&error);
      return;
    }
    // The list and its URIs belong to the caller, hence the full free below. The server listens
    // once and on IPv4 only, so the first entry is the one that carries the chosen port.
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  // The request handler and each stream keep a raw pointer to this object, so it must stay at one
  // address.
  loopback_server(const loopback_server&) = delete;
  loopback_server& operator=(const loopback_server&) = delete;
  // Timers and signal handlers hold raw pointers into `streams_`, which is destroyed before
  // `server_`. They are detached first, so that nothing called during the disconnect or the
  // release of the server reaches a freed stream. A finished stream's message is not touched, as
  // it may be gone by then.
  ~loopback_server() {
    for (const auto& state : streams_) {
      if (state->source != 0) {
        g_source_remove(state->source);
      }
      // An unfinished answer may still finish while the server goes away.
      if (!state->finished) {
        g_signal_handlers_disconnect_by_data(state->message, state.get());
      }
    }
    soup_server_disconnect(server_.get());
  }

  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] int requests() const { return requests_; }
  [[nodiscard]] int requests(const std::string& path) const {
    const auto it = requests_by_path_.find(path);
    return it == requests_by_path_.end() ? 0 : it->second;
  }
  /// Body bytes handed to libsoup for the streamed answers.
  [[nodiscard]] std::size_t streamed_bytes() const { return streamed_; }

  // Routes are looked up when a request arrives, so one may be added at a time after the server
  // has started. A second call for the same path replaces the first answer.
  void on(const std::string& path, handler answer) { routes_[path] = std::move(answer); }

  // The lambda owns the body and libsoup takes its own copy for each answer, so the route can
  // answer repeatedly. libsoup announces the size in a Content-Length.
  void text(const std::string& path, std::string body) {
    on(path, [body = std::move(body)](SoupServerMessage* message) {
      soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(), body.size());
    });
  }

  /// Sends `body` in chunks without a Content-Length, as a stream of unknown length.
  void chunked(const std::string& path, std::string body) {
    on(path, [body = std::move(body)](SoupServerMessage* message) {
      soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
      soup_message_headers_set_encoding(soup_server_message_get_response_headers(message), SOUP_ENCODING_CHUNKED);
      auto* response = soup_server_message_get_response_body(message);
      soup_message_body_append(response, SOUP_MEMORY_COPY, body.data(), body.size());
      // Marks the end of the body. With chunked encoding libsoup would otherwise wait for further
      // chunks and the client would never see the end.
      soup_message_body_complete(response);
    });
  }

  void redirect(const std::string& path, guint status, const std::string& location) {
    on(path, [status, location](SoupServerMessage* message) {
      soup_server_message_set_redirect(message, status, location.c_str());
    });
  }

  /// Announces `length` bytes, sends a few and then waits for ever.
  void announced(const std::string& path, goffset length) {
    on(path, [length](SoupServerMessage* message) {
      soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
      soup_message_headers_set_content_length(soup_server_message_get_response_headers(message), length);
      // The string literal outlives the message, so it needs no copy. The body is never marked
      // complete, and the announced length stays unmet.
      soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC, "{\"", 2);
    });
  }

  /// Streams 64 KiB chunks until the client goes away (or `endless_bound` is reached),
  /// keeping none of them.
  void endless(const std::string& path) {
    on(path, [this](SoupServerMessage* message) { start_stream(message, stream_kind::endless); });
  }

  /// Sends one byte every 20 ms: the body is never refused for its size, and a
  /// call would last 20 s without a deadline.
  void trickle(const std::string& path) {
    on(path, [this](SoupServerMessage* message) { start_stream(message, stream_kind::trickle); });
  }

private:
  enum class stream_kind { endless, trickle };

  // State of one streamed answer, handed as a raw pointer to the signal and timer callbacks.
  // `source` is non-zero only while a trickle timer is pending, and `message` may be used only
  // until `finished` is set.
  struct stream {
    loopback_server* server;
    SoupServerMessage* message;
    stream_kind kind;
    std::size_t sent = 0;
    guint source = 0;
    bool finished = false;
  };

  // Requests are counted before the route is looked up, so a path without a route counts too and
  // then gets a 404. Tests rely on this to prove that a server was never contacted.
  static void on_request(SoupServer* /*server*/, SoupServerMessage* message, const char* path, GHashTable* /*query*/,
                         gpointer data) {
    auto* self = static_cast<loopback_server*>(data);
    ++self->requests_;
    ++self->requests_by_path_[path];
    const auto route = self->routes_.find(path);
    if (route == self->routes_.end()) {
      soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
      return;
    }
    route->second(message);
  }

  void start_stream(SoupServerMessage* message, stream_kind kind) {
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    soup_message_headers_set_encoding(soup_server_message_get_response_headers(message), SOUP_ENCODING_CHUNKED);
    // Without accumulation libsoup drops each chunk once it is written. Otherwise an endless
    // answer could pile up as much as 128 MiB in the test's own process.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
    // The vector holds pointers, so a stream keeps its address when a later one makes the vector
    // grow.
    auto* state = streams_.emplace_back(std::make_unique<stream>(stream{this, message, kind})).get();
    g_signal_connect(message, "wrote-chunk", G_CALLBACK(on_wrote_chunk), state);
    g_signal_connect(message, "finished", G_CALLBACK(on_finished), state);
    // The first chunk has to be sent by hand: later ones are triggered by the "wrote-chunk"
    // signal, which needs a written chunk to fire.
    send_next(state);
  }

  // Appends one chunk, or completes the body once the bound is reached. An endless stream ends
  // after 128 MiB / 64 KiB = 2048 chunks, a trickle after 1000 chunks of one byte, which at 20 ms
  // each gives about 20 s.
  static void send_next(stream* state) {
    auto* body = soup_server_message_get_response_body(state->message);
    const std::size_t bound = state->kind == stream_kind::endless ? endless_bound : 1000;
    if (state->sent >= bound) {
      soup_message_body_complete(body);
      return;
    }
    const std::size_t size = state->kind == stream_kind::endless ? 64 * 1024 : 1;
    const std::string chunk(size, 'x');
    soup_message_body_append(body, SOUP_MEMORY_COPY, chunk.data(), chunk.size());
    state->sent += size;
    // Counts bytes when they are queued and sums over the streams of this server, so the figure
    // can run slightly ahead of what was really written.
    state->server->streamed_ += size;
  }

  // Queues the next chunk only after the last one was written. A client that stops reading
  // therefore stops the stream as well, apart from what the connection's buffers take, and
  // `streamed_bytes` stays a fair measure of how far it got.
  static void on_wrote_chunk(SoupServerMessage* message, stream* state) {
    if (state->finished) {
      return;
    }
    if (state->kind == stream_kind::endless) {
      send_next(state);
      return;
    }
    // The answer is paused because no chunk is queued until the timer fires; `on_trickle_due`
    // appends one and then resumes.
    soup_server_message_pause(message);
    state->source = g_timeout_add(20, on_trickle_due, state);
  }

  static gboolean on_trickle_due(gpointer data) {
    auto* state = static_cast<stream*>(data);
    // Cleared first because returning G_SOURCE_REMOVE destroys this timer. A stale id would make
    // `on_finished` or the destructor remove a source that no longer exists.
    state->source = 0;
    if (!state->finished) {
      send_next(state);
      soup_server_message_unpause(state->message);
    }
    return G_SOURCE_REMOVE;
  }

  // Runs when the message ends, whether completed or cut off by the client. The pending timer is
  // cancelled here, since it would otherwise fire for a message that has ended.
  static void on_finished(SoupServerMessage* /*message*/, stream* state) {
    state->finished = true;
    if (state->source != 0) {
      g_source_remove(state->source);
      state->source = 0;
    }
  }

  gobject_ptr<SoupServer> server_;
  int port_ = 0;
  int requests_ = 0;
  std::map<std::string, int, std::less<>> requests_by_path_;
  std::map<std::string, handler, std::less<>> routes_;
  // Finished streams stay here until the server is destroyed, so a late callback still finds valid
  // state and can see the `finished` flag.
  std::vector<std::unique_ptr<stream>> streams_;
  std::size_t streamed_ = 0;
};

// Gives each test a fresh server and turns the callback style of `fetch_body` into a plain call.
// Client and server make progress only while the main loop runs, so a test must go through `fetch`
// or `settle` before it looks at results.
class update_fetch : public ::testing::Test {
protected:
  /// Runs the main loop until the fetch answers; a call that never answers fails
  /// the test after 20 s instead of hanging the suite.
  fetch_result fetch(const std::string& url, const fetch_limits& limits,
                     address_rule allowed = updater::check_fetch_address) {
    // Empty means no answer yet, which is different from an answer that holds an error.
    std::optional<fetch_result> answer;
    gobject_ptr<SoupSession> session(soup_session_new());
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    fetch_body(session.get(), url, limits, std::move(allowed), [&](fetch_result result) {
      answer = std::move(result);
      g_main_loop_quit(loop);
    });
    // If the callback has already run inside `fetch_body`, its quit came before the loop was
    // started and had no effect. Running the loop then would wait the full 20 s for the guard.
    if (!answer) {
      const guint guard = g_timeout_add_seconds(
          20,
          [](gpointer data) {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
          },
          loop);
      g_main_loop_run(loop);
      // Without an answer it was the guard that ended the loop, and it removed itself by returning
      // G_SOURCE_REMOVE. Its id may be removed only when it has not fired.
      if (answer) {
        g_source_remove(guard);
      }
    }
    g_main_loop_unref(loop);
    if (!answer) {
      ADD_FAILURE() << "the fetch of " << url << " never answered";
      return std::unexpected(std::string("no answer"));
    }
    return std::move(*answer);
  }

  /// Lets the servers see what the client did last (a closed connection) before
  /// the test looks at their counts.
  static void settle() {
    // FALSE means the call does not block: the loop handles what is ready and ends when nothing
    // more is, without waiting for timers that are not yet due.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // A cap of 1000 bytes keeps the bodies on either side of it, 1000 and 1001 bytes, cheap to
  // build.
  static constexpr fetch_limits small{1000, 10s, 5};
  loopback_server server_;
};

TEST_F(update_fetch, answers_the_body_of_a_good_answer) {
  server_.text("/latest.json", "{\"version\": \"0.2.0\"}");

  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits);

  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(*body, "{\"version\": \"0.2.0\"}");
}

// No route is set for this path, so the 404 comes from the server's fallback. The error must carry
// the code, its phrase and the address.
TEST_F(update_fetch, a_status_outside_2xx_is_an_error_naming_it) {
  const auto body = fetch(server_.url("/gone"), manifest_fetch_limits);

  ASSERT_FALSE(body);
  EXPECT_NE(body.error().find("answered 404 Not Found for " + server_.url("/gone")), std::string::npos) << body.error();
}

struct size_case {
  const char* name;
  std::size_t size;
  bool announced;         ///< with a Content-Length, else chunked
  const char* error_part; ///< empty when the body must come through
};

// GoogleTest finds this function through the argument's type and prints the case's name in its
// messages, in place of the raw bytes of the struct.
void PrintTo(const size_case& param, std::ostream* out) {
  *out << param.name;
}

class update_fetch_size : public update_fetch, public ::testing::WithParamInterface<size_case> {};

TEST_P(update_fetch_size, a_body_up_to_the_cap_comes_through_and_one_byte_more_is_refused) {
  const auto& param = GetParam();
  const std::string content(param.size, 'a');
  if (param.announced) {
    server_.text("/body", content);
  } else {
    server_.chunked("/body", content);
  }

  const auto body = fetch(server_.url("/body"), small);

  // An empty `error_part` marks a case that must succeed. The whole content is compared, so a body
  // cut off at the cap would not pass as a success.
  if (std::string(param.error_part).empty()) {
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(*body, content);
  } else {
    ASSERT_FALSE(body);
    EXPECT_NE(body.error().find(param.error_part), std::string::npos) << body.error();
  }
}

// The cap is inclusive: 1000 bytes pass and 1001 fail. An announced body is refused by its header,
// so the error names the exact size, while a streamed one is only known to have passed the cap, so
// the error names the cap. The last argument turns the case names into test names, which must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(sizes, update_fetch_size,
                         ::testing::Values(size_case{"announced_at_the_cap", 1000, true, ""},
                                           size_case{"streamed_at_the_cap", 1000, false, ""},
                                           size_case{"announced_over_the_cap", 1001, true, "announced 1001 bytes"},
                                           size_case{"streamed_over_the_cap", 1001, false, "sent more than 1000 bytes"},
                                           size_case{"empty", 0, true, ""}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(update_fetch, an_oversized_manifest_is_refused_once_it_passes_one_mebibyte) {
  server_.chunked("/latest.json", std::string(2 * mebibyte, ' '));

  // The body is chunked, so there is no length to refuse beforehand and only counting the received
  // bytes can stop it.
  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits);

  ASSERT_FALSE(body);
  EXPECT_NE(body.error().find("sent more than 1 MiB for " + server_.url("/latest.json")), std::string::npos)
      << body.error();
}

TEST_F(update_fetch, a_compressed_body_is_capped_by_its_size_once_unpacked) {
  // 16 MiB of spaces pack into a few kilobytes: the cap must count what the
  // client holds, not what crossed the wire.
  const std::string plain(16 * mebibyte, ' ');
  auto compressor = adopt(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9));
  // A hundredth of the input, 167,772 bytes, is ample for a run of equal bytes. The conversion is
  // made in a single call, so the check for FINISHED below also proves that the whole result
  // fitted.
  std::string packed(plain.size() / 100, '\0');
  gsize read = 0;
  gsize written = 0;
  ASSERT_EQ(g_converter_convert(G_CONVERTER(compressor.get()), plain.data(), plain.size(), packed.data(), packed.size(),
                                G_CONVERTER_INPUT_AT_END, &read, &written, nullptr),
            G_CONVERTER_FINISHED);
  // Cuts off the unused rest of the buffer, which would otherwise be sent as zero bytes after the
  // gzip data.
  packed.resize(written);
  server_.on("/latest.json", [packed](SoupServerMessage* message) {
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    // This header makes the client unpack the body. The Content-Length that goes with it is the
    // packed size, at most 167,772 bytes and so below the 1 MiB cap, which means that a check of
    // the announced length alone would let the answer through.
    soup_message_headers_append(soup_server_message_get_response_headers(message), "Content-Encoding", "gzip");
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, packed.data(), packed.size());
  });

  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits);

  ASSERT_FALSE(body) << "got " << body->size() << " bytes";
  EXPECT_NE(body.error().find("sent more than 1 MiB"), std::string::npos) << body.error();
}

TEST_F(update_fetch, an_announced_length_over_the_cap_is_refused_before_the_body_is_read) {
  // The server sends two bytes of its five gigabytes and then nothing: only a
  // refusal on the headers ends the call before its deadline.
  server_.announced("/latest.json", goffset{5} << 30);

  const auto body = fetch(server_.url("/latest.json"), {mebibyte, 5s, 5});

  ASSERT_FALSE(body);
  // 5 << 30 is 5368709120. The length appears in bytes but the cap as 1 MiB, and a deadline error
  // would match neither part.
  EXPECT_NE(body.error().find("announced 5368709120 bytes for " + server_.url("/latest.json") +
                              ", more than the 1 MiB allowed"),
            std::string::npos)
      << body.error();
}

TEST_F(update_fetch, an_endless_body_is_dropped_at_the_cap_and_the_server_stops_streaming) {
  server_.endless("/latest.json");

  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits);
  // The refusal reaches the test before the server has noticed the closed connection, so the loop
  // must run on before the streamed bytes are counted.
  settle();

  ASSERT_FALSE(body);
  EXPECT_NE(body.error().find("sent more than 1 MiB"), std::string::npos) << body.error();
  // The client stopped reading at the cap: what the server got rid of is the cap
  // plus what the loopback connection's buffers hold, far below the server's own
  // bound.
  EXPECT_LT(server_.streamed_bytes(), 32 * mebibyte);
}

TEST_F(update_fetch, a_trickling_server_ends_at_the_deadline_with_a_clear_error) {
  server_.trickle("/latest.json");

  // At one byte every 20 ms, about 15 bytes arrive in 300 ms, far below the cap, so only the
  // deadline can end this call.
  const auto body = fetch(server_.url("/latest.json"), {mebibyte, 300ms, 5});

  ASSERT_FALSE(body);
  EXPECT_NE(body.error().find("did not answer in full within 300 ms (" + server_.url("/latest.json") + ")"),
            std::string::npos)
      << body.error();
  // Proves that the body had begun, so the deadline covers the whole answer and not just the wait
  // for its headers.
  EXPECT_GT(server_.streamed_bytes(), 0U);
}

TEST_F(update_fetch, a_redirect_chain_is_followed_across_servers_and_relative_addresses) {
  loopback_server other;
  // The first hop is a relative address, to be resolved against the address that sent it. The
  // second is absolute and leads to another port.
  server_.redirect("/latest.json", SOUP_STATUS_FOUND, "/moved/latest.json");
  server_.redirect("/moved/latest.json", SOUP_STATUS_TEMPORARY_REDIRECT, other.url("/final.json"));
  other.text("/final.json", "the manifest");

  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits);

  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(*body, "the manifest");
  EXPECT_EQ(server_.requests("/latest.json"), 1);
  EXPECT_EQ(server_.requests("/moved/latest.json"), 1);
  EXPECT_EQ(other.requests("/final.json"), 1);
}

TEST_F(update_fetch, a_redirect_hop_the_rule_refuses_is_never_requested) {
  loopback_server refused;
  refused.text("/latest.json", "must not be fetched");
  server_.redirect("/latest.json", SOUP_STATUS_MOVED_PERMANENTLY, "/step");
  server_.redirect("/step", SOUP_STATUS_PERMANENT_REDIRECT, refused.url("/latest.json"));
  // The colon and the slash make the match exact: a refused port 4000 must not match an address
  // with port 40001.
  const std::string refused_port = ":" + std::to_string(refused.port()) + "/";
  const address_rule rule = [&](std::string_view url) -> std::expected<void, std::string> {
    if (url.find(refused_port) != std::string_view::npos) {
      return std::unexpected("the test refuses \"" + std::string(url) + "\"");
    }
    // Other addresses go to the updater's own rule, so the first two requests are judged as they
    // would be without this test.
    return updater::check_fetch_address(url);
  };

  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits, rule);
  settle();

  ASSERT_FALSE(body);
  // The rule's own message must come back unchanged, with the address of the refused hop and not
  // the one first asked for.
  EXPECT_EQ(body.error(), "the test refuses \"" + refused.url("/latest.json") + "\"");
  // One request for /latest.json and one for /step. The refusal comes between reading the second
  // redirect and contacting its target.
  EXPECT_EQ(server_.requests(), 2);
  EXPECT_EQ(refused.requests(), 0);
}

TEST_F(update_fetch, a_redirect_to_an_address_the_updater_never_fetches_is_refused) {
  server_.redirect("/latest.json", SOUP_STATUS_FOUND, "ftp://127.0.0.1/latest.json");

  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits);

  ASSERT_FALSE(body);
  EXPECT_NE(body.error().find("only over HTTPS, not from \"ftp://127.0.0.1/latest.json\""), std::string::npos)
      << body.error();
  // Only the request that was answered with the redirect. The rule is applied to each new address
  // and not just to the first.
  EXPECT_EQ(server_.requests(), 1);
}

TEST_F(update_fetch, a_redirect_loop_ends_after_the_allowed_number_of_hops) {
  server_.redirect("/latest.json", SOUP_STATUS_FOUND, "/latest.json");

  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits);

  ASSERT_FALSE(body);
  EXPECT_NE(body.error().find("redirected more than 5 times"), std::string::npos) << body.error();
  // The first request and five followed redirects make six. The sixth answer is a redirect too,
  // and that one is refused.
  EXPECT_EQ(server_.requests(), 6);
}

TEST_F(update_fetch, a_redirect_without_a_new_address_is_an_error) {
  // A 302 with no Location header, which the `redirect` helper cannot produce because it always
  // sets one.
  server_.on("/latest.json",
             [](SoupServerMessage* message) { soup_server_message_set_status(message, SOUP_STATUS_FOUND, nullptr); });

  const auto body = fetch(server_.url("/latest.json"), manifest_fetch_limits);

  ASSERT_FALSE(body);
  EXPECT_NE(body.error().find("answered 302 without a new address"), std::string::npos) << body.error();
}

TEST_F(update_fetch, a_first_address_the_rule_refuses_is_answered_at_once_and_never_requested) {
  std::optional<fetch_result> answer;
  gobject_ptr<SoupSession> session(soup_session_new());
  const address_rule refuse_all = [](std::string_view url) -> std::expected<void, std::string> {
    return std::unexpected("refused " + std::string(url));
  };

  // Called without the fixture's `fetch`, so no guard and no waiting loop are involved: the
  // refusal must be there after running only what is ready at once.
  fetch_body(session.get(), server_.url("/latest.json"), manifest_fetch_limits, refuse_all,
             [&](fetch_result result) { answer = std::move(result); });
  settle();

  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(*answer);
  EXPECT_EQ(answer->error(), "refused " + server_.url("/latest.json"));
  EXPECT_EQ(server_.requests(), 0);
}

} // namespace
} // namespace korvane::shell::gtk

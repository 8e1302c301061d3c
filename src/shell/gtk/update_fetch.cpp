/*
 * Downloads one resource over HTTP into memory, within a size limit, a redirect limit and a
 * deadline, and hands the body or an error text to a callback. A sent request leads to on_sent,
 * which refuses the answer, follows a redirect with a new request, or starts reading; on_read then
 * repeats until the stream ends. Success and failure both pass through finish, which deletes the
 * operation before it calls back.
 */
#include "shell/gtk/update_fetch.hpp"

#include <array>
#include <memory>

#include "shell/gtk/gobject_ptr.hpp"

namespace korvane::shell::gtk {
namespace {

constexpr std::size_t chunk_size = std::size_t{64} << 10;

// Whole mebibytes are shown as such, other sizes exactly: 52428800 gives "50 MiB", 1500000 gives
// "1500000 bytes".
std::string size_text(std::size_t bytes) {
  constexpr std::size_t mebibyte = std::size_t{1} << 20;
  return bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB" : std::to_string(bytes) + " bytes";
}

// Nothing is rounded: 30000 ms gives "30 s", while 1500 ms stays "1500 ms".
std::string duration_text(std::chrono::milliseconds duration) {
  const auto count = duration.count();
  return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

// Other 3xx codes, such as 304, are not followed; on_sent reports them as a refused status.
bool is_redirect(guint status) {
  return status == SOUP_STATUS_MOVED_PERMANENTLY || status == SOUP_STATUS_FOUND || status == SOUP_STATUS_SEE_OTHER ||
         status == SOUP_STATUS_TEMPORARY_REDIRECT || status == SOUP_STATUS_PERMANENT_REDIRECT;
}

/// One fetch from its first request to its answer. It owns itself: exactly one
/// asynchronous operation (a send or a read) is pending at any time, and the
/// callback of that operation either starts the next one or finishes, which
/// answers and deletes the fetch.
class fetch_operation {
public:
  fetch_operation(SoupSession* session, const fetch_limits& limits, address_rule allowed,
                  std::function<void(fetch_result)> done)
      : session_(retain(session)), cancellable_(adopt(g_cancellable_new())), limits_(limits),
        allowed_(std::move(allowed)), done_(std::move(done)) {}
  // Pending callbacks hold this object's address and reads write into its buffer, so it must not
  // be copied.
  fetch_operation(const fetch_operation&) = delete;
  fetch_operation& operator=(const fetch_operation&) = delete;
  ~fetch_operation() = default;

  void start(const std::string& url) {
    const auto milliseconds = static_cast<guint>(limits_.deadline.count());
    // One timer covers all redirects and the whole body. It is set before the request because
    // request can finish at once and delete this object, so no member may be touched after that
    // call.
    deadline_source_ = g_timeout_add(milliseconds, on_deadline, this);
    request(url);
  }

private:
  /// Checks `url` with the rule, in the form given and in the form libsoup will
  /// request, and sends it without letting libsoup follow any redirect.
  void request(const std::string& url) {
    url_ = url;
    if (auto allowed = allowed_(url); !allowed) {
      finish(std::unexpected(allowed.error()));
      return;
    }
    message_ = adopt(soup_message_new("GET", url.c_str()));
    if (!message_) {
      finish(std::unexpected("\"" + url + "\" is not an address the updater can fetch"));
      return;
    }
    gchar_ptr parsed(g_uri_to_string(soup_message_get_uri(message_.get())));
    if (auto allowed = allowed_(parsed.get()); !allowed) {
      finish(std::unexpected(allowed.error()));
      return;
    }
    // Redirects come back to on_sent, so each new address passes the rule and the count; libsoup
    // would follow them without either.
    soup_message_add_flags(message_.get(), SOUP_MESSAGE_NO_REDIRECT);
    soup_session_send_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT, cancellable_.get(), on_sent, this);
  }

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<fetch_operation*>(data);
    GError* error = nullptr;
    auto stream = adopt(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    if (!stream) {
      self->fail(error);
      return;
    }
    const auto status = soup_message_get_status(self->message_.get());
    if (is_redirect(status)) {
      stream.reset();
      self->follow_redirect(status);
      return;
    }
    if (status < 200 || status > 299) {
      const char* reason = soup_message_get_reason_phrase(self->message_.get());
      self->finish(std::unexpected("the update server answered " + std::to_string(status) + " " +
                                   (reason != nullptr ? reason : "") + " for " + self->url_));
      return;
    }
    auto* headers = soup_message_get_response_headers(self->message_.get());
    // Refuses an oversized body before reading any of it. An answer without a declared length goes
    // on and is held to the limit in on_read.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      const auto announced = soup_message_headers_get_content_length(headers);
      if (announced > static_cast<goffset>(self->limits_.max_bytes)) {
        self->finish(std::unexpected("the update server announced " + std::to_string(announced) + " bytes for " +
                                     self->url_ + ", more than the " + size_text(self->limits_.max_bytes) +
                                     " allowed"));
        return;
      }
    }
    self->body_stream_ = std::move(stream);
    self->read_next();
  }

  void follow_redirect(guint status) {
    const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message_.get()), "Location");
    if (location == nullptr) {
      finish(std::unexpected("the update server answered " + std::to_string(status) + " without a new address for " +
                             url_));
      return;
    }
    // With a limit of 3, three redirects are followed and the fourth ends the fetch; a limit of 0
    // refuses the first.
    if (redirects_ == limits_.max_redirects) {
      finish(std::unexpected("the update server redirected more than " + std::to_string(limits_.max_redirects) +
                             " times, last to \"" + location + "\" from " + url_));
      return;
    }
    GError* error = nullptr;
    // Location may be relative, so it is resolved against the address just requested: "/b"
    // answered for "/a" stays on the same host.
    const guri_ptr next(g_uri_parse_relative(soup_message_get_uri(message_.get()), location,
                                             static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error));
    const gerror_ptr failure(error);
    if (!next) {
      finish(std::unexpected("the update server redirected to \"" + std::string(location) +
                             "\", which is not an address, from " + url_));
      return;
    }
    gchar_ptr next_url(g_uri_to_string(next.get()));
    ++redirects_;
    request(next_url.get());
  }

  void read_next() {
    g_input_stream_read_async(body_stream_.get(), buffer_.data(), buffer_.size(), G_PRIORITY_DEFAULT,
                              cancellable_.get(), on_read, this);
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<fetch_operation*>(data);
    GError* error = nullptr;
    const auto count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (count < 0) {
      self->fail(error);
      return;
    }
    if (count == 0) {
      self->finish(std::move(self->body_));
      return;
    }
    const auto size = static_cast<std::size_t>(count);
    // body_ never grows past the limit, so the subtraction cannot wrap. With 100000 bytes allowed
    // and 65536 held, 34464 remain, and a read of 40000 is refused without being stored.
    if (size > self->limits_.max_bytes - self->body_.size()) {
      self->finish(std::unexpected("the update server sent more than " + size_text(self->limits_.max_bytes) + " for " +
                                   self->url_));
      return;
    }
    self->body_.append(self->buffer_.data(), size);
    self->read_next();
  }

  static gboolean on_deadline(gpointer data) {
    auto* self = static_cast<fetch_operation*>(data);
    // Returning G_SOURCE_REMOVE ends this timer, so finish must not remove it again. Both fields
    // are set before cancelling because fail may run inside the cancel call.
    self->deadline_source_ = 0;
    self->timed_out_ = true;
    // The pending operation ends with "cancelled" and finishes the fetch, perhaps
    // before g_cancellable_cancel returns, so `self` is not touched after it.
    const auto cancellable = retain(self->cancellable_.get());
    g_cancellable_cancel(cancellable.get());
    return G_SOURCE_REMOVE;
  }

  // Takes ownership of the error. The deadline is checked first, since a timeout arrives here as a
  // mere "cancelled" error.
  void fail(GError* error) {
    const gerror_ptr failure(error);
    std::string text = timed_out_ ? "the update server did not answer in full within " +
                                        duration_text(limits_.deadline) + " (" + url_ + ")"
                       : error != nullptr ? std::string(error->message) + " (" + url_ + ")"
                                          : "the download failed (" + url_ + ")";
    finish(std::unexpected(std::move(text)));
  }

  // Called only when no operation is pending. The timer has to go, as its callback would otherwise
  // use a deleted object. The callback is moved to a local and called last, and the result is a
  // parameter, so both outlive the deletion.
  void finish(fetch_result result) {
    if (deadline_source_ != 0) {
      g_source_remove(deadline_source_);
      deadline_source_ = 0;
    }
    // Cancelling first drops a connection whose body was left unread, rather than
    // letting the stream's close read the rest of it.
    g_cancellable_cancel(cancellable_.get());
    body_stream_.reset();
    message_.reset();
    auto done = std::move(done_);
    delete this;
    done(std::move(result));
  }

  gobject_ptr<SoupSession> session_;
  gobject_ptr<GCancellable> cancellable_;
  fetch_limits limits_;
  address_rule allowed_;
  std::function<void(fetch_result)> done_;
  // Address of the current request, replaced on each redirect and quoted in error texts.
  std::string url_;
  gobject_ptr<SoupMessage> message_;
  gobject_ptr<GInputStream> body_stream_;
  std::string body_;
  std::array<char, chunk_size> buffer_{};
  unsigned redirects_ = 0;
  // Zero means there is no timer left to remove.
  guint deadline_source_ = 0;
  bool timed_out_ = false;
};

} // namespace

// The operation deletes itself, so no handle is kept. When the first address is refused, done runs
// before this function returns.
void fetch_body(SoupSession* session, const std::string& url, const fetch_limits& limits, address_rule allowed,
                std::function<void(fetch_result)> done) {
  (new fetch_operation(session, limits, std::move(allowed), std::move(done)))->start(url);
}

} // namespace korvane::shell::gtk

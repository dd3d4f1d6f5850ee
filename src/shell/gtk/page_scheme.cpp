/*
 * Serves the page's custom scheme out of an in-memory asset table. Registration hands WebKit a
 * callback and the table's address; for a request, the callback cuts the target out of the
 * address, looks up an answer and streams it back with status, content type and headers. The bytes
 * pass to WebKit without a second copy, so ownership moves along a chain of references.
 */
#include "shell/gtk/page_scheme.hpp"

#include <string>

#include "app/assets.hpp"
#include "shell/host/navigation_policy.hpp"

namespace frostmarch {
namespace {

void answer(WebKitURISchemeRequest* request, gpointer page) {
  // The request target is everything after the origin: path, query and fragment.
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::size_t authority = uri.find("://");
  const std::size_t path = authority == std::string::npos ? std::string::npos : uri.find('/', authority + 3);
  const std::string target = path == std::string::npos ? std::string() : uri.substr(path);

  AssetResponse asset = answer_asset_request(target, *static_cast<const AssetTable*>(page));
  const gsize size = asset.body.size();
  // The string lives on the heap until the last reference to the bytes goes, since the stream may
  // be read after this function returns.
  auto* body = new std::string(std::move(asset.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(kPageContentSecurityPolicy).c_str());
  // The response takes ownership of the headers, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const AssetTable& page) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, answer, const_cast<AssetTable*>(&page), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace frostmarch

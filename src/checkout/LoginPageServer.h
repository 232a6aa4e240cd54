// The page that logs the customer into the chain's web site after an order, and its server: the page is
// served once, from memory only, on a loopback port to the browser the customer is handed it in. The
// program's end waits a little for a page that has not been fetched yet.
//
// Main thread only; the server answers on a thread of its own.
#pragma once

#include <QString>

namespace brv {

// The page that logs the customer into the web site: a form that posts email and password to AAction and
// submits itself on load. The values are escaped for HTML.
QString LoginPageHTML(const QString& AAction, const QString& AEmail, const QString& APassword);
// Serves the page, from memory only, to one request on a loopback port (http://127.0.0.1:<port>/<random
// token>), and returns the address of the file that leads there: "login.html" of the user data folder's
// "tmp/login", a folder only this user may enter, the file readable by this user alone and holding nothing
// but the page's address. The browser opened on the file posts the form to the site; no command line shows
// the token, and no other connection can hold the page up. The page and the file are forgotten once the page
// is served or after ALifetimeMs, and a page served before is forgotten first. An action that is not https
// (unless to the loopback) serves nothing and raises EHTTPInsecureURL; without a user data folder, or when
// the folder or the file cannot be made as said, nothing is served and EOSError is raised.
// While the page waits for the browser, the program's end (a quit of the application) is put off until the
// page was served or its time is up, at most a few seconds; the window's loop runs on meanwhile.
QString ServeLoginPage(const QString& AAction, const QString& AEmail, const QString& APassword,
                       int ALifetimeMs = 60000);
// Forgets the page being served, if any (the program's end does it too).
void StopLoginPage();
// Removes the folder of the file that leads to the page, with whatever an earlier run left in it (at every
// start, and before a page is served).
void RemoveLoginPages();

}  // namespace brv

-- The seed of kelolocal.sqlite, shipped as the program folder's data copy and
-- copied to the per-user folder on the first start. Built by
-- data/seed_database.cmake; run with "sqlite3 -bail".
--
-- Texts are UTF-8. Dates in data_loc_favorite and data_loc_latest are bound
-- as 64-bit integers and kept through the columns' TEXT affinity.

BEGIN;

-- Favourites imported from the browsers at every start.
CREATE TABLE data_loc_favorite (
    id INTEGER NOT NULL PRIMARY KEY,
    pid INTEGER,
    title TEXT,
    url TEXT,
    add_date TEXT,
    last_modify_date TEXT,
    last_visit_date TEXT,
    reserved TEXT
);

-- What each favourites importer reads, keyed by the browser name of its
-- class. A location is expanded by the importer: folder placeholders
-- ("%appdata%" is the user's configuration folder, "%desktop%" the desktop
-- folder inside the home folder), several paths separated by ";" (each one
-- that exists is read), and "*" standing for every folder at that level.
CREATE TABLE sys_loc_Pattern (
    id INTEGER NOT NULL PRIMARY KEY ASC,
    browser TEXT(100),
    classname TEXT(50),
    location TEXT(256),
    posform TEXT(256),
    refreshtime TEXT(20),
    attr_url TEXT(500),
    attr_name TEXT(500),
    attr_icopos TEXT(256),
    attr_favindex INTEGER,
    attr_lovefav INTEGER,
    attr_adddate TEXT(20),
    attr_lastmodify TEXT(20),
    attr_lastvisit TEXT(20),
    detail TEXT(500)
);

-- Recent inputs (type 10) and history entries.
CREATE TABLE data_loc_latest (
    id INTEGER NOT NULL PRIMARY KEY ASC,
    type INTEGER,
    content TEXT(200),
    datetime TEXT(20)
);

-- The detected browsers; the row with isdefault 1 holds the default browser.
CREATE TABLE data_loc_browser (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    name TEXT,
    pos TEXT,
    isdefault INTEGER
);

-- The memo windows.
CREATE TABLE ZQ_MEMO (
    ZQ_ID TEXT NOT NULL PRIMARY KEY,
    ZQ_RECT_LEFT INTEGER,
    ZQ_RECT_TOP INTEGER,
    ZQ_RECT_RIGHT INTEGER,
    ZQ_RECT_BOTTOM INTEGER,
    ZQ_BOOL_HEAD INTEGER,
    ZQ_BOOL_SET INTEGER,
    ZQ_SAVE_TEXT TEXT
);

-- The first-setup flag (program copy only) and the invitation code. The
-- program makes them when they are missing; they ship empty.
CREATE TABLE sys_loc_setup (isSetup INTEGER);
CREATE TABLE sys_loc_proxycode (proxyCode VARCHAR(200));

CREATE VIEW view1 AS SELECT browser, posform FROM sys_loc_pattern;

-- Internet shortcut (.url) files: an empty location makes the importer read
-- the favourites folder ("%favorites%").
INSERT INTO sys_loc_Pattern (id, browser, classname) VALUES (1, 'IE', 'CIEFav');

-- Firefox: places.sqlite of every profile, in the classic folder, the XDG
-- configuration folder and the snap package's folder. The view is made in the
-- reading connection's temporary schema, so the browser's own database is
-- never changed. Dates are the browser's microseconds since 1970.
INSERT INTO sys_loc_Pattern (id, browser, classname, location, posform, attr_url, attr_name, attr_favindex,
                             attr_adddate, attr_lastmodify, attr_lastvisit, detail)
VALUES (3, 'Firefox', 'CFirefoxFav',
        '%desktop%\..\.mozilla\firefox\*\places.sqlite;'
        || '%appdata%\mozilla\firefox\*\places.sqlite;'
        || '%desktop%\..\snap\firefox\common\.mozilla\firefox\*\places.sqlite',
        '@moz_view', 'url', 'title', 'position', 'dateAdded', 'lastModified', 'lastVisit',
        'create temp view moz_view as' || char(13, 10)
        || 'select b.id, p.url, b.title, b.parent, b.position, b.dateAdded, b.lastModified, '
        || 'p.last_visit_date as lastVisit' || char(13, 10)
        || '    from moz_bookmarks b left join moz_places p on b.fk = p.id ');

-- Chrome and Chromium: the Bookmarks file (JSON) of the default profile. The
-- bookmark bar's direct entries are read; dates are microseconds since 1601.
INSERT INTO sys_loc_Pattern (id, browser, classname, location, posform, attr_url, attr_name, attr_favindex,
                             attr_adddate, attr_lastmodify)
VALUES (4, 'Chrome', 'CChromeFav',
        '%appdata%\google-chrome\Default\Bookmarks;%appdata%\chromium\Default\Bookmarks',
        'roots.bookmark_bar.children', 'url', 'name', 'id', 'date_added', 'date_modified');

COMMIT;

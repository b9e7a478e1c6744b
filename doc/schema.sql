-- The database of logwatchtally -f sqlite, schema version 1.
--
-- A run writes into one SQLite file: a new file is built beside its name and renamed into place;
-- an existing database of this schema is changed in one transaction, so that a reader sees the
-- rows before the run or after it, never a part. Every table names its log by the column `log`,
-- the number of the log in `logs`. A log is its name and its fingerprint (the bytes of its first
-- 64 complete records): a run's log of the same name whose first records begin with the bytes of
-- the fingerprint (a log that has grown) replaces that log's rows; one with other first bytes
-- (the board started a new log) is a new log beside the old one, so runs accumulate a board's
-- history. The combined report of --combined is never stored.
--
-- Texts from a log (names, cities, file names, lines) are its code page 437 bytes as characters,
-- control bytes as the six visible characters \u00XX and the backslash as \\, as the CSV report
-- writes them (without CSV's leading ' before a formula-like text): no text of the database can
-- drive the terminal that shows it. The bytes themselves are in events.raw. Dates are YYYY-MM-DD
-- and times HH:MM on a 24-hour clock, by the program's calendar rules (the hour 12, the century
-- of two-digit years), the forms that SQLite's date and time functions read. Booleans are 1 and
-- 0. Connect times are seconds, with a tenth where the log gives one.
--
-- This file is the schema that the program creates: it is built into the program as it stands.

-- What this file is: the rows `format` ('logwatchtally-database'), `logwatchtally` (the
-- version of the program that wrote it last) and `version` (of this schema, '1'). A database of
-- an older version is upgraded by the next run that writes it; one of a newer version is
-- refused.
CREATE TABLE meta (
  key TEXT PRIMARY KEY NOT NULL,
  value TEXT NOT NULL
);

-- One row per log: its name and fingerprint, and the figures of the run that read it last,
-- named and counted as in the summary table of -f csv and the JSON report.
CREATE TABLE logs (
  log INTEGER PRIMARY KEY,           -- the log's number in this database
  name TEXT NOT NULL,                -- as the run named it: a path, ARCHIVE!MEMBER, - for standard input
  fingerprint BLOB,                  -- its first 64 complete records (all of them when fewer); NULL until it is read
  since TEXT,                        -- --since of the run that read it last (YYYY-MM-DD), else NULL
  until TEXT,                        -- --until of that run, else NULL
  records INTEGER,                   -- complete 64-byte records
  tail_bytes INTEGER,                -- bytes of an incomplete last record, 0 to 63
  first_logon TEXT,                  -- the oldest logon line's date and time, YYYY-MM-DDTHH:MM; NULL without one
  last_logon TEXT,                   -- the most recent logon line's, the same way
  files_downloaded INTEGER,          -- activity lines whose first keyword is "Downloaded"
  downloads_xmodem INTEGER,          -- downloads with the protocol letter X or x (XMODEM)
  downloads_ascii INTEGER,           -- downloads with any other letter, or none (ASCII)
  download_aborts INTEGER,           -- activity lines whose first keyword is "Aborted"
  files_uploaded INTEGER,            -- activity lines whose first keyword is ">> uploaded <<"
  uploads_xmodem INTEGER,            -- uploads with the protocol letter X or x (XMODEM)
  uploads_ascii INTEGER,             -- uploads with any other letter, or none (ASCII)
  upload_aborts INTEGER,             -- aborted uploads: always 0, as the report prints it
  calls_switched_450 INTEGER,        -- "Change to 450 baud completed" lines
  security_limit_changes INTEGER,    -- "Temp password" lines
  operator_pages INTEGER,            -- "Operator paged" lines
  security_violations INTEGER,       -- "SV!" lines
  users_locked_out INTEGER,          -- "Automatic Lockout" lines
  exits_to_dos INTEGER,              -- "Exited to DOS" lines
  locked_out_attempts INTEGER,       -- "Locked out attempt" lines
  password_failures INTEGER,         -- "Password Attempt Failed" lines
  password_changes INTEGER,          -- "Password changed to" lines
  sysop_sessions INTEGER,            -- remote sessions of the sysop ("SYSOP on" logon lines)
  logons_denied INTEGER,             -- denied logons ("LOGON DENIED")
  calls_1200_baud INTEGER,           -- logon lines at 1200 baud
  calls_300_baud INTEGER,            -- logon lines at 300 baud (and not 1200)
  calls_8_data_bits INTEGER,         -- logon lines with 8 data bits
  calls_7_data_bits INTEGER,         -- logon lines with 7 data bits
  distinct_files INTEGER,            -- different file names downloaded: the rows of downloads
  user_calls INTEGER,                -- the report's user calls: at 1200 and 300 baud only
  all_calls INTEGER,                 -- user_calls + sysop_sessions
  session_seconds REAL,              -- connect time, the exact sum of the durations
  utilisation_minutes INTEGER,       -- the report's utilisation; NULL where its calendar cannot count
  elapsed_minutes INTEGER,           -- the report's elapsed time; NULL likewise
  last_error TEXT                    -- why the last run could not read it; NULL when it was read
);
CREATE INDEX logs_name ON logs (name);

-- One row per call the figures count (logon lines with "on at" that are not denied logons).
CREATE TABLE calls (
  log INTEGER NOT NULL,              -- logs.log
  record INTEGER NOT NULL,           -- the first record of the logon pair, counted from 1
  date TEXT,                         -- YYYY-MM-DD; NULL when it does not read
  time TEXT,                         -- HH:MM; NULL when it does not read
  sysop INTEGER NOT NULL,            -- 1 for the sysop's session ("SYSOP on"), else 0
  name TEXT,                         -- the caller's name as the figures read it
  city TEXT,                         -- the text after " from "; NULL when the line has none
  speed INTEGER,                     -- the number before " BAUD"; NULL when none
  connect_seconds REAL,              -- the call's connect time in seconds
  downloads INTEGER,                 -- download lines of its session
  uploads INTEGER,                   -- upload lines of its session
  PRIMARY KEY (log, record)
) WITHOUT ROWID;
CREATE INDEX calls_date ON calls (date);
CREATE INDEX calls_name ON calls (name);

-- One row per download and upload line.
CREATE TABLE transfers (
  log INTEGER NOT NULL,              -- logs.log
  record INTEGER NOT NULL,           -- the line's record, counted from 1
  call_record INTEGER,               -- calls.record of the call whose session holds it; NULL before the first call and after a logon pair that is no call
  direction TEXT NOT NULL,           -- 'download' or 'upload'
  file TEXT,                         -- the file's name, as the download table counts it
  protocol TEXT NOT NULL,            -- 'xmodem' or 'ascii', as the counters count it
  PRIMARY KEY (log, record)
) WITHOUT ROWID;
CREATE INDEX transfers_file ON transfers (file);

-- One row per line of the log, a logon pair being one line.
CREATE TABLE events (
  log INTEGER NOT NULL,              -- logs.log
  record INTEGER NOT NULL,           -- the line's (first) record, counted from 1
  call_record INTEGER,               -- as in transfers
  kind TEXT NOT NULL,                -- the counter the line counts toward first (files_downloaded, ...), or logon, logon_denied, sysop_session, empty, other
  text TEXT,                         -- the line as characters, escaped as above (the 128 bytes of a logon pair joined); NULL for an empty record
  raw BLOB,                          -- the line's bytes as they were logged; NULL for an empty record
  PRIMARY KEY (log, record)
) WITHOUT ROWID;

-- Every downloaded file name of a log with its count, as the report's download table.
CREATE TABLE downloads (
  log INTEGER NOT NULL,              -- logs.log
  file TEXT NOT NULL,                -- the name as the log writes it
  count INTEGER NOT NULL,            -- download lines of this name
  PRIMARY KEY (log, file)
) WITHOUT ROWID;
CREATE INDEX downloads_file ON downloads (file);

-- The calls by day, every day from the earliest to the latest with calls (the days without
-- calls between them too), whatever --by says.
CREATE TABLE days (
  log INTEGER NOT NULL,              -- logs.log
  date TEXT NOT NULL,                -- YYYY-MM-DD
  calls INTEGER NOT NULL,            -- calls (callers' and the sysop's) of this logon date
  connect_seconds REAL NOT NULL,     -- their connect time
  downloads INTEGER NOT NULL,        -- download lines of their sessions
  uploads INTEGER NOT NULL,          -- upload lines of their sessions
  PRIMARY KEY (log, date)
) WITHOUT ROWID;
CREATE INDEX days_date ON days (date);

-- The figures of the calls as views over the tables, as the CSV tables of the same names.
-- All calls by the hour of their logon time (a call whose date or time does not read is in no hour).
CREATE VIEW hours AS
  SELECT log, CAST(substr(time, 1, 2) AS INTEGER) AS hour, count(*) AS calls
  FROM calls WHERE date IS NOT NULL AND time IS NOT NULL
  GROUP BY log, hour;

-- All calls by the weekday of their logon date, Monday first (day 1 to 7, as ISO 8601 counts).
CREATE VIEW weekdays AS
  SELECT log, (CAST(strftime('%w', date) AS INTEGER) + 6) % 7 + 1 AS day,
         CASE CAST(strftime('%w', date) AS INTEGER)
           WHEN 1 THEN 'Monday' WHEN 2 THEN 'Tuesday' WHEN 3 THEN 'Wednesday'
           WHEN 4 THEN 'Thursday' WHEN 5 THEN 'Friday' WHEN 6 THEN 'Saturday' ELSE 'Sunday'
         END AS weekday,
         count(*) AS calls
  FROM calls WHERE date IS NOT NULL
  GROUP BY log, day;

-- Callers' calls by speed ('unknown' for a logon line without one).
CREATE VIEW speeds AS
  SELECT log, coalesce(CAST(speed AS TEXT), 'unknown') AS speed, count(*) AS calls
  FROM calls WHERE sysop = 0
  GROUP BY log, calls.speed;

-- Every caller (the sysop's sessions are not a caller's) with their figures.
CREATE VIEW callers AS
  SELECT log, name, count(*) AS calls, sum(connect_seconds) AS connect_seconds,
         sum(downloads) AS downloads, sum(uploads) AS uploads,
         min(CASE WHEN date IS NOT NULL AND time IS NOT NULL THEN date || 'T' || time END) AS first_call,
         max(CASE WHEN date IS NOT NULL AND time IS NOT NULL THEN date || 'T' || time END) AS last_call
  FROM calls WHERE sysop = 0
  GROUP BY log, name;

-- Callers' calls by city.
CREATE VIEW cities AS
  SELECT log, city AS name, count(*) AS calls
  FROM calls WHERE sysop = 0 AND city IS NOT NULL
  GROUP BY log, city;

-- The downloaded files ranked by count, ties by name (rank 1 the most downloaded).
CREATE VIEW files AS
  SELECT log, file, count, rank() OVER (PARTITION BY log ORDER BY count DESC, file) AS rank
  FROM downloads;

-- The days by ISO week (Monday first, named by its Monday's date), by month and by year.
CREATE VIEW weeks AS
  SELECT log, date(date, '-' || ((CAST(strftime('%w', date) AS INTEGER) + 6) % 7) || ' days') AS week,
         sum(calls) AS calls, sum(connect_seconds) AS connect_seconds,
         sum(downloads) AS downloads, sum(uploads) AS uploads
  FROM days GROUP BY log, week;

CREATE VIEW months AS
  SELECT log, substr(date, 1, 7) AS month,
         sum(calls) AS calls, sum(connect_seconds) AS connect_seconds,
         sum(downloads) AS downloads, sum(uploads) AS uploads
  FROM days GROUP BY log, month;

CREATE VIEW years AS
  SELECT log, substr(date, 1, 4) AS year,
         sum(calls) AS calls, sum(connect_seconds) AS connect_seconds,
         sum(downloads) AS downloads, sum(uploads) AS uploads
  FROM days GROUP BY log, year;

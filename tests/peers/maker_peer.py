#!/usr/bin/env python3
"""A loopback stand-in for the maker's server and the public-address service.

Started by the tests themselves:  maker_peer.py --dir FOLDER
It binds 127.0.0.1 on a free port, prints "PORT <n>" on stdout and serves until
its standard input closes (so it never outlives the test that started it).

Every request is recorded in FOLDER as req-NNNN.meta (method, path, header
lines) and req-NNNN.body (the body bytes as received), numbered from 1.

Answers come from FOLDER/script.json when it has an entry for the path (the
path without its query), else from the protocol defaults below. An entry is
one answer object or a list used in turn (the last one repeats):
  {"status": 200, "body": "text", "body_hex": "...", "content_type": "...",
   "fault": "none" | "silence" | "slow" | "close" | "truncate" | "huge",
   "delay_ms": 0, "size": 0, "headers": {"Name": "value"}, "release": "name"}
  silence   read the request and never answer (until the client gives up)
  slow      send the body in small pieces, delay_ms apart
  close     read the request and close the connection without an answer
  truncate  announce the whole body's length, send half of it, close
  huge      a body of "size" bytes of "x"
  trickle_headers  send the status line, then a header line every delay_ms,
            "count" of them (default 600), then the body
  continue  send an interim "100 Continue" answer every delay_ms, "count" of
            them (default 600), then the answer
  hold      send the first half of the body, then the rest only once a file
            named "release" exists in FOLDER (so a test decides when it ends)
  raw       send "raw" (text, each character one byte) or "raw_hex" exactly as
            given, status line and headers included; then, with "delay_ms",
            one byte "x" every delay_ms, "count" of them (default 600); then close
The script is re-read for every request, so a test may change it at any time.

Protocol defaults under /zq/user/ (form body "req_source" and "data", the
data a JSON text in which "%" and "&" arrive as %25 and %26):
  settings  an upload ("md5" present) is checked against the MD5 of the data
            text as sent and kept per user: {"code":"OK"}, or {"code":"Error",
            "error":"bad signature"}; a download (req_source client_fail)
            answers {"code":"Sync_OK","settings": <kept text>} or
            {"code":"UUnavailable"} when nothing is kept for the user
  login     {"code":"OK","status":1}
  update    {"code":"EOK"}
  others    {"code":"OK"}
/ic.asp answers an HTML page holding "[127.0.0.1]". /files/NAME serves
FOLDER/files/NAME.

The web services answer their GET paths in the shapes the clients read, built
from the query (see service_answer below): suggestions /sug (shopping, JSON),
/su (web, code page 936 script), /autocomplete (questions), /info/suggestion
(music); translation /public/2.0/translate/dict/simple (hello, 你好, other
English words; a Chinese word without an entry answers "data": []) and
/public/2.0/bmt/translate; weather /heweather/weather/free (three days; city
"nowhere" is an unknown city; no "apikey" header is an invalid key); stock
quotes /apistore/stockservice/{stock,hkstock,usastock}. Texts come raw (UTF-8
or 936) and as backslash-u escapes. The faults are scripted: "silence", "slow", "huge",
and HTML pages, invalid JSON or members of the wrong type as plain bodies.
"""

import argparse
import hashlib
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STATE = {"dir": None, "count": 0, "settings": {}}
LOCK = threading.Lock()


def load_script():
    path = os.path.join(STATE["dir"], "script.json")
    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except (OSError, ValueError):
        return {}


def form_fields(body):
    """Raw (still escaped) and decoded values of a form body."""
    raw, decoded = {}, {}
    for part in body.split(b"&"):
        if not part:
            continue
        name, _, value = part.partition(b"=")
        key = name.decode("latin-1")
        if key in raw:
            continue
        raw[key] = value
        decoded[key] = urllib.parse.unquote_to_bytes(value.replace(b"+", b" "))
    return raw, decoded


def protocol_answer(name, body):
    raw, fields = form_fields(body)
    data = fields.get("data", b"")
    try:
        doc = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        try:
            doc = json.loads(data.decode("gbk"))
        except (UnicodeDecodeError, ValueError):
            doc = None
    user = doc.get("user", "") if isinstance(doc, dict) else ""
    if name == "settings":
        if "md5" in raw:
            # The signature covers the escaped data text as it stands in the body.
            signed = body[body.index(b"data=") + 5:body.rindex(b"&md5=")]
            if hashlib.md5(signed).hexdigest().encode() != raw["md5"]:
                return {"code": "Error", "error": "bad signature"}
            with LOCK:
                STATE["settings"][user] = doc.get("settings", "") if isinstance(doc, dict) else ""
            return {"code": "OK"}
        with LOCK:
            kept = STATE["settings"].get(user)
        if kept is None:
            return {"code": "UUnavailable"}
        return {"code": "Sync_OK", "settings": kept}
    if name == "login":
        return {"code": "OK", "status": 1}
    if name == "update":
        return {"code": "EOK"}
    return {"code": "OK"}


def escaped(text):
    """A JSON string body with every non-ASCII character as a \\u escape."""
    return json.dumps(text, ensure_ascii=True)[1:-1]


WEATHER_DAYS = [("2015-03-08", "晴", "多云", "-2", "10", "3-4", "北风"),
                ("2015-03-09", "多云", "多云", "0", "12", "微风", "南风"),
                ("2015-03-10", "小雨", "阴", "3", "9", "4-5", "东北风")]

STOCK_PATHS = ("/apistore/stockservice/stock", "/apistore/stockservice/hkstock",
               "/apistore/stockservice/usastock")

FULL_TRANSLATIONS = {("good morning", "en", "zh"): "早上好", ("电脑", "zh", "en"): "computer",
                     ("こんにちは", "jp", "zh"): "你好", ("你好", "zh", "jp"): "こんにちは"}


def service_answer(path, query, headers):
    """The answer of a web-service path, or None for any other path."""
    args = {k: v[0] for k, v in urllib.parse.parse_qs(query, keep_blank_values=True).items()}
    js = "application/json; charset=utf-8"
    if path == "/sug":
        q = args.get("q", "")
        body = '{"result":[[%s,"123"],["%s","45"]]}' % (json.dumps(q + "手机", ensure_ascii=False),
                                                        escaped(q + " 保护套"))
        return {"body": body, "content_type": js}
    if path == "/su":
        q = args.get("wd", "")
        text = 'window.bdsug.sug({q:"%s",p:false,s:["%s","%s 中文"]});' % (q, q + " 教程", q)
        return {"body_bytes": text.encode("gbk", "replace"), "content_type": "text/javascript; charset=gbk"}
    if path == "/autocomplete":
        q = args.get("token", "")
        body = '[["search_link","%s","/search?q=x"],["question","%s","1"],["question","%s","2"]]' % (
            escaped(q), escaped(q + " 是什么"), q + " 怎么样")
        return {"body": body, "content_type": js}
    if path == "/info/suggestion":
        q = args.get("word", "")
        body = 'window.baidu.sug({"data":{"song":[{"songname":"%s","artistname":"a"},' \
               '{"songname":"%s","artistname":"b"}]}});' % (escaped(q + " 之歌"), escaped(q) + ' \\"live\\"')
        return {"body": body, "content_type": js}
    if path == "/public/2.0/translate/dict/simple":
        q, src = args.get("q", ""), args.get("from", "")
        if q == "hello":
            data = {"word_name": "hello", "symbols": [{"ph_en": "həˈləʊ", "ph_am": "həˈloʊ", "parts": [
                {"part": "int.", "means": ["喂", "哈喽"]}, {"part": "n.", "means": ["表示问候"]}]}]}
        elif q == "你好":
            data = {"word_name": "你好", "symbols": [{"ph_zh": "nǐ hǎo", "parts": [
                {"part": "", "means": ["hello", "hi"]}]}]}
        elif src == "zh":
            data = []
        else:
            data = {"word_name": q, "symbols": [{"ph_en": "", "ph_am": "", "parts": [
                {"part": "n.", "means": [q + "的意思"]}]}]}
        return {"body": json.dumps({"errno": 0, "data": data, "from": src, "to": args.get("to", "")},
                                   ensure_ascii=False), "content_type": js}
    if path == "/public/2.0/bmt/translate":
        q, src, dst = args.get("q", ""), args.get("from", ""), args.get("to", "")
        out = FULL_TRANSLATIONS.get((q, src, dst), "[%s>%s] %s" % (src, dst, q))
        return {"body": json.dumps({"from": src, "to": dst, "trans_result": [{"src": q, "dst": out}]}),
                "content_type": js}
    if path == "/heweather/weather/free":
        if not headers.get("apikey"):
            items = [{"status": "invalid key"}]
        elif args.get("city") == "nowhere":
            items = [{"status": "unknown city"}]
        else:
            city = args.get("city") or "本机"
            days = [{"date": d, "cond": {"txt_d": c1, "txt_n": c2}, "tmp": {"min": lo, "max": hi},
                     "wind": {"sc": sc, "dir": wd}} for d, c1, c2, lo, hi, sc, wd in WEATHER_DAYS]
            items = [{"status": "ok", "basic": {"city": city, "update": {"loc": "2015-03-08 12:00"}},
                      "aqi": {"city": {"pm25": "35", "qlty": "优"}}, "daily_forecast": days}]
        return {"body": json.dumps({"HeWeather data service 3.0": items}, ensure_ascii=False),
                "content_type": js}
    if path in STOCK_PATHS:
        code = args.get("stockid", "")
        quote = {"name": "股票" + code, "code": code, "date": "2015-03-06", "time": "15:03:06",
                 "closingPrice": 10.0, "currentPrice": 10.5, "hPrice": 10.6, "lPrice": 9.9}
        if path.endswith("/stock"):
            quote.update({"OpenningPrice": 10.1, "totalNumber": 123456})
        elif path.endswith("/hkstock"):
            quote.update({"openningPrice": 10.1, "dealnumber": "7654321"})
        else:
            quote.update({"openningPrice": 10.1, "totalNumber": 98765, "pe": 15.5, "marketValue": 7000000})
        if not headers.get("apikey"):
            return {"body": json.dumps({"errNum": 300205, "errMsg": "apikey missing"}), "content_type": js}
        return {"body": json.dumps({"errNum": 0, "errMsg": "success", "retData": {"stockinfo": [quote]}},
                                   ensure_ascii=False), "content_type": js}
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        with LOCK:
            STATE["count"] += 1
            n = STATE["count"]
        base = os.path.join(STATE["dir"], "req-%04d" % n)
        with open(base + ".body", "wb") as f:
            f.write(body)
        lines = ["%s %s" % (self.command, self.path)]
        lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
        with open(base + ".meta.tmp", "w", encoding="utf-8", errors="replace") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(base + ".meta.tmp", base + ".meta")

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def handle_any(self):
        body = self.read_body()
        self.record(body)
        path = urllib.parse.urlsplit(self.path).path
        script = load_script()
        answer = script.get(path)
        if isinstance(answer, list):
            with LOCK:
                used = STATE.setdefault("used", {})
                i = used.get(path, 0)
                used[path] = i + 1
            answer = answer[min(i, len(answer) - 1)] if answer else None
        if answer is None:
            answer = self.default_answer(path, body)
        self.send_answer(answer)

    def default_answer(self, path, body):
        service = service_answer(path, urllib.parse.urlsplit(self.path).query, self.headers)
        if service is not None:
            return service
        if path.startswith("/zq/user/"):
            doc = protocol_answer(path[len("/zq/user/"):], body)
            return {"body": json.dumps(doc, ensure_ascii=False), "content_type": "application/json"}
        if path.endswith("/ic.asp"):
            return {"body": "<html><body>您的IP是：[127.0.0.1] 来自：本机</body></html>",
                    "content_type": "text/html; charset=utf-8"}
        if path.startswith("/files/"):
            name = os.path.basename(path)
            try:
                with open(os.path.join(STATE["dir"], "files", name), "rb") as f:
                    return {"body_bytes": f.read(), "content_type": "application/octet-stream"}
            except OSError:
                return {"status": 404, "body": "<html>not found</html>", "content_type": "text/html"}
        return {"status": 404, "body": "<html>not found</html>", "content_type": "text/html"}

    def send_answer(self, answer):
        fault = answer.get("fault", "none")
        delay = answer.get("delay_ms", 0) / 1000.0
        if "body_bytes" in answer:
            data = answer["body_bytes"]
        elif "body_hex" in answer:
            data = bytes.fromhex(answer["body_hex"])
        else:
            data = answer.get("body", "").encode("utf-8")
        if fault == "huge":
            data = b"x" * int(answer.get("size", 0))
        if fault == "silence":
            self.close_connection = True
            # Hold the connection until the client gives up on it.
            self.connection.settimeout(60)
            try:
                while self.connection.recv(1024):
                    pass
            except OSError:
                pass
            return
        if fault == "close":
            self.close_connection = True
            return
        if fault == "raw":
            self.send_raw(answer, delay)
            return
        if fault in ("trickle_headers", "continue"):
            self.trickle(answer, fault, data, delay)
            return
        if delay and fault != "slow":
            time.sleep(delay)
        self.send_response(answer.get("status", 200))
        self.send_header("Content-Type", answer.get("content_type", "application/json"))
        for k, v in answer.get("headers", {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        if fault == "truncate":
            self.send_header("Connection", "close")
        self.end_headers()
        try:
            if fault == "truncate":
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
            elif fault == "hold":
                half = len(data) // 2
                self.wfile.write(data[:half])
                self.wfile.flush()
                release = os.path.join(STATE["dir"], os.path.basename(answer.get("release", "release")))
                deadline = time.monotonic() + 60
                while not os.path.exists(release) and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.wfile.write(data[half:])
            elif fault == "slow":
                step = max(1, int(answer.get("chunk", 1)))
                for i in range(0, len(data), step):
                    self.wfile.write(data[i:i + step])
                    self.wfile.flush()
                    time.sleep(delay)
            else:
                self.wfile.write(data)
        except OSError:
            self.close_connection = True


    def send_raw(self, answer, delay):
        """A peer that speaks exactly the bytes a test gives, however broken."""
        self.close_connection = True
        if "raw_hex" in answer:
            data = bytes.fromhex(answer["raw_hex"])
        else:
            data = answer.get("raw", "").encode("latin-1")
        try:
            self.wfile.write(data)
            self.wfile.flush()
            if delay:
                for _ in range(int(answer.get("count", 600))):
                    time.sleep(delay)
                    self.wfile.write(b"x")
                    self.wfile.flush()
        except OSError:
            pass

    def trickle(self, answer, fault, data, delay):
        """A peer that is never silent for long, yet never gets to the point."""
        self.close_connection = True
        count = int(answer.get("count", 600))
        try:
            if fault == "continue":
                for _ in range(count):
                    self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
                    self.wfile.flush()
                    time.sleep(delay)
            self.wfile.write(b"HTTP/1.1 %d OK\r\n" % answer.get("status", 200))
            if fault == "trickle_headers":
                for i in range(count):
                    self.wfile.write(b"X-Wait: %d\r\n" % i)
                    self.wfile.flush()
                    time.sleep(delay)
            self.wfile.write(b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(data))
            self.wfile.write(data)
            self.wfile.flush()
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    STATE["dir"] = args.dir
    os.makedirs(args.dir, exist_ok=True)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    # The test holds our standard input; when it closes, we go.
    try:
        while sys.stdin.buffer.read(4096):
            pass
    except OSError:
        pass
    os._exit(0)


if __name__ == "__main__":
    main()

// Search of the reviews, from file:// or any static host: the list of reviews
// and, per two first letters of a word, which reviews hold the words that
// start so; a query loads only the parts its words need.
(function () {
  "use strict";
  var box = document.getElementById("query");
  var list = document.getElementById("results");
  var said = document.getElementById("said");
  var shards = {};
  var waiting = {};

  function fold(text) {
    return text.normalize("NFKD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }
  function wordsOf(text) {
    return fold(text).split(/[^\p{L}\p{N}]+/u).filter(function (w) { return w.length > 0; });
  }
  function keyOf(word) {
    return Array.from(word).slice(0, 2).map(function (c) {
      return /[a-z0-9]/.test(c) ? c : "_" + c.codePointAt(0).toString(16);
    }).join("");
  }
  window.critoraShard = function (key, words) {
    shards[key] = words;
    (waiting[key] || []).forEach(function (done) { done(); });
    delete waiting[key];
  };
  function load(key, done) {
    if (shards[key]) { done(); return; }
    if (waiting[key]) { waiting[key].push(done); return; }
    waiting[key] = [done];
    var script = document.createElement("script");
    script.src = "search/w-" + key + ".js";
    script.onerror = function () { window.critoraShard(key, {}); };
    document.head.appendChild(script);
  }
  // A word's reviews as the index keeps them: "~" and a bit per review in
  // base 64, or the gaps between their numbers in base 36 parted by ".".
  function reviewsOf(postings, found) {
    if (postings.charAt(0) === "~") {
      var base64 = postings.slice(1);
      while (base64.length % 4) base64 += "=";
      var bytes = atob(base64);
      for (var i = 0; i < bytes.length; i++) {
        var byte = bytes.charCodeAt(i);
        for (var bit = 0; bit < 8; bit++) if (byte & (1 << bit)) found.add(i * 8 + bit);
      }
      return;
    }
    var id = 0;
    postings.split(".").forEach(function (gap) { id += parseInt(gap, 36); found.add(id); });
  }
  // The reviews holding a word that starts with `word`.
  function holding(word) {
    var found = new Set();
    var shard = shards[keyOf(word)] || {};
    Object.keys(shard).forEach(function (w) {
      if (w.lastIndexOf(word, 0) === 0) reviewsOf(shard[w], found);
    });
    return found;
  }
  function show(ids, words) {
    list.textContent = "";
    ids.forEach(function (id) {
      var doc = window.CRITORA_DOCS[id];
      var item = document.createElement("li");
      var link = document.createElement("a");
      link.href = doc[0];
      link.textContent = doc[2];
      item.appendChild(link);
      item.appendChild(document.createTextNode(" \u2013 " + doc[1] + ", by " + doc[3] +
        (doc[4] ? ", " + doc[4] : "") + (doc[5] ? ", " + doc[5] : "")));
      list.appendChild(item);
    });
    said.textContent = words.length === 0 ? "" :
      ids.length + (ids.length === 1 ? " review holds " : " reviews hold ") +
      (words.length === 1 ? "that word" : "all those words");
  }
  var asked = 0;
  function search() {
    var words = wordsOf(box.value);
    var query = ++asked;
    if (words.length === 0) { show([], words); return; }
    var keys = Array.from(new Set(words.map(keyOf)));
    var left = keys.length;
    keys.forEach(function (key) {
      load(key, function () {
        if (--left > 0 || query !== asked) return;
        var ids = null;
        words.forEach(function (word) {
          var these = holding(word);
          ids = ids === null ? these : new Set(Array.from(ids).filter(function (id) { return these.has(id); }));
        });
        show(Array.from(ids).sort(function (a, b) { return a - b; }), words);
      });
    });
  }
  box.addEventListener("input", search);
  if (box.value) search();
})();

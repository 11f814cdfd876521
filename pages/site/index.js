// The index of all reviews: sorted by a column's button, filtered as typed.
(function () {
  "use strict";
  var table = document.querySelector("table.reviews");
  var body = table.tBodies[0];
  var filter = document.getElementById("filter");
  var count = document.getElementById("shown");
  function fold(text) {
    return text.normalize("NFKD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }
  filter.addEventListener("input", function () {
    var words = fold(filter.value).split(/\s+/).filter(Boolean);
    var shown = 0;
    Array.from(body.rows).forEach(function (row) {
      var text = fold(row.textContent);
      var keep = words.every(function (w) { return text.indexOf(w) >= 0; });
      row.hidden = !keep;
      if (keep) shown++;
    });
    count.textContent = shown + (shown === 1 ? " review shown" : " reviews shown");
  });
  Array.from(table.tHead.rows[0].cells).forEach(function (cell, column) {
    var button = cell.querySelector("button");
    button.addEventListener("click", function () {
      var up = cell.getAttribute("aria-sort") !== "ascending";
      Array.from(table.tHead.rows[0].cells).forEach(function (c) { c.removeAttribute("aria-sort"); });
      cell.setAttribute("aria-sort", up ? "ascending" : "descending");
      var rows = Array.from(body.rows);
      rows.sort(function (a, b) {
        var x = a.cells[column].getAttribute("data-sort") || a.cells[column].textContent;
        var y = b.cells[column].getAttribute("data-sort") || b.cells[column].textContent;
        var order = x.localeCompare(y, undefined, { numeric: true });
        return up ? order : -order;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
})();

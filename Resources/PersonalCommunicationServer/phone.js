// The phone's view of the race: the lanes of the track and every lap as the
// race program sends it over its WebSocket (port 8765 of the host this page
// came from; "?ws=PORT" names another port).
(function () {
  "use strict";
  var lanes = {};
  var laps = document.getElementById("laps");
  var status = document.getElementById("status");
  var port = new URLSearchParams(location.search).get("ws") || "8765";
  var host = location.hostname || "localhost";

  function text(el, value) { el.textContent = value; return el; }

  function cell(row, value, cls) {
    var td = text(document.createElement("td"), value);
    if (cls) td.className = cls;
    row.appendChild(td);
    return td;
  }

  // The lanes of the track. A configuration sent again (the phone connected
  // once more) keeps what the lanes of the same number showed.
  function showLanes(config) {
    text(document.getElementById("track"), config.trackName || "Brexovant live");
    document.title = config.trackName || "Brexovant live";
    var body = document.querySelector("#lanes tbody");
    body.textContent = "";
    var before = lanes;
    lanes = {};
    (config.lanes || []).forEach(function (lane) {
      var row = document.createElement("tr");
      var name = cell(row, "");
      var swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = lane.farve;
      name.appendChild(swatch);
      name.appendChild(document.createTextNode(lane.navn));
      var old = before[String(lane.nr)];
      lanes[String(lane.nr)] = {
        driver: cell(row, old ? old.driver.textContent : ""),
        laps: cell(row, old ? old.laps.textContent : "", "number"),
        last: cell(row, old ? old.last.textContent : "", "number"),
        best: cell(row, old ? old.best.textContent : "", "number"),
        bestTime: old ? old.bestTime : Infinity,
        bestOf: old ? old.bestOf : null
      };
      row.id = "lane-" + lane.nr;
      body.appendChild(row);
    });
  }

  // A lap time as the race program writes it ("4.321"); NaN for none or "---".
  function seconds(value) {
    var s = String(value || "").trim();
    return /^[0-9]+(\.[0-9]+)?$/.test(s) ? parseFloat(s) : NaN;
  }

  function showLap(lap) {
    var lane = lanes[String(lap.laneNumber)];
    if (lane) {
      text(lane.driver, lap.driver);
      text(lane.laps, lap.lap);
      text(lane.last, lap.time);
      // The best valid lap of the lane's current run (its driver in this
      // race, round, heat and stint) among the laps this phone has been
      // sent; the next run on the lane starts afresh.
      var run = [lap.driver, lap.raceId, lap.round, lap.heat, lap.stint].join("\t");
      if (lane.bestOf !== run) {
        lane.bestOf = run;
        lane.bestTime = Infinity;
        text(lane.best, "");
      }
      var t = seconds(lap.time);
      if (lap.valid && t > 0 && t < lane.bestTime) { lane.bestTime = t; text(lane.best, String(lap.time).trim()); }
    }
    // The list is not numbered: a line shows the lap number the message
    // carries, and none when it carries none.
    var words = ["Lane " + lap.laneNumber, lap.driver];
    if (lap.lap) words.push("lap " + lap.lap);
    if (lap.time) words.push(lap.time);
    var item = text(document.createElement("li"), words.join(" "));
    if (!lap.valid) item.className = "invalid";
    laps.insertBefore(item, laps.firstChild);
    while (laps.children.length > 50) laps.removeChild(laps.lastChild);
  }

  function connect() {
    var socket = new WebSocket("ws://" + host + ":" + port + "/");
    socket.onopen = function () { text(status, "Connected"); };
    socket.onmessage = function (event) {
      var message;
      try { message = JSON.parse(event.data); } catch (e) { return; }
      if (message.type === "lanes_config") showLanes(message);
      else if (message.type === "lap") showLap(message);
    };
    socket.onclose = function () {
      text(status, "Connection lost, trying again...");
      setTimeout(connect, 2000);
    };
  }
  connect();
}());
